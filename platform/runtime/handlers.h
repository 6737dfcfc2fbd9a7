// The handlers an application is assembled with. Each runs on the UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/command_request.h"
#include "platform/runtime/window.h"

namespace platform {

// The one handler of the application's own commands (those without a module prefix). It takes the
// request over and returns true when it served the name (whatever the outcome; it or a task it
// started answers), false after decline_unknown_command.
using CommandHandler = std::function<bool(CommandRequest request)>;

// A handler of one platform command (a key "<module>:<command>"). It answers the request itself.
using PlatformCommandHandler = std::function<void(CommandRequest request)>;

// Runs once when the event loop is ready, before any window exists. An error is fatal.
using StartupHook = std::function<Result<void>(const AppHandle& app)>;

// Every event of every window, with the window concerned.
using WindowEventHandler = std::function<void(const Window& window, const WindowEvent& event)>;

// Every activation of an item of the application menu, with the item's identifier.
using MenuEventHandler = std::function<void(const AppHandle& app, std::string_view item_id)>;

// A later start of the program handed over to this one: its arguments and working directory.
using SecondInstanceHandler = std::function<void(
    const AppHandle& app, std::vector<std::string> arguments, std::string working_directory)>;

}  // namespace platform
