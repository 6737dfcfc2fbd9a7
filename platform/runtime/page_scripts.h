// The platform's page-side scripts, injected at document start into every frame of every page
// when the descriptor's expose_page_api is set.
//
// The page API object is window.__host. The core script defines window.__host.core.invoke(command,
// args) -> Promise, which settles with the command's answer, and the drag strip: an element with
// the attribute data-host-drag-region moves the window while the primary button is held on it,
// and a double click on it toggles the maximised state. Module scripts test for window.__host and
// do nothing without it.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

// Name of the page API object on window.
inline constexpr std::string_view PAGE_API_OBJECT = "__host";
// Attribute that marks an element as a drag strip.
inline constexpr std::string_view DRAG_REGION_ATTRIBUTE = "data-host-drag-region";
// Scheme of the normal command channel: POST app-bridge://localhost/<command> with a JSON body.
inline constexpr std::string_view BRIDGE_SCHEME = "app-bridge";
inline constexpr std::string_view BRIDGE_ORIGIN = "app-bridge://localhost";
// Fallback channel: a script message handler with reply, registered only in this script world.
inline constexpr std::string_view BRIDGE_MESSAGE_HANDLER = "hostBridge";
inline constexpr std::string_view BRIDGE_SCRIPT_WORLD = "host-bridge";

// The six scripts in order: the core page interface, then the page dialogs, desktop notifications,
// system opener, updater and window-state modules. Compiled-in constants, referred to in place.
const std::vector<std::string_view>& platform_page_scripts();

// The script the backend injects into its isolated world for the fallback channel; it forwards
// requests posted by the core script to BRIDGE_MESSAGE_HANDLER and hands the replies back.
std::string_view bridge_fallback_script();

}  // namespace platform
