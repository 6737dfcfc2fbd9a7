// The application menu's items. The hosted page builds the menu; the shell knows only the five
// item identifiers it acts on.
#pragma once

#include <string_view>

#include "platform/runtime/app_handle.h"

namespace tavik {

inline constexpr std::string_view MENU_RELOAD = "reload";
inline constexpr std::string_view MENU_ZOOM_IN = "zoom_in";
inline constexpr std::string_view MENU_ZOOM_OUT = "zoom_out";
inline constexpr std::string_view MENU_ZOOM_RESET = "zoom_reset";
inline constexpr std::string_view MENU_SERVER_SWITCH = "server_switch";

// Every activated menu item (UI thread): acts on the five identifiers, compared exactly, and
// ignores every other.
void handle_menu_event(const platform::AppHandle& app, std::string_view item_id);

// Reloads window "main" at reload_target's address and restarts the watchdog's silence with no
// probe pending; the automatic-reload limit is left alone and nothing is written. UI thread.
void reload_main(const platform::AppHandle& app);

// Shows the bootstrap page's company-server form in window "main". UI thread.
void show_server_chooser(const platform::AppHandle& app);

}  // namespace tavik
