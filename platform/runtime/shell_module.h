// A platform module as the app builder holds it: a name and the hooks through which the module
// takes part in the application's life. Modules are made by their own operations
// (claim_single_instance, persist_window_placement, enable_desktop_notices, …) and attached in
// order with attach_shell_module.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/handlers.h"
#include "platform/runtime/window.h"

namespace platform {

struct ShellModule {
  std::string name;  // also the prefix of the module's command keys
  // Inside assemble_application, in module order, on the main thread, before the backend starts
  // its toolkit and engine: for decisions that end a start before those cost anything. Only the
  // descriptor and the backend's start-up operations may be used. An error stops the build.
  std::function<Result<void>(const AppHandle& app)> before_attach;
  // Inside assemble_application, in module order, on the main thread. An error stops the build.
  std::function<Result<void>(const AppHandle& app)> on_assemble;
  // When a window has been created (UI thread), before it is handed to its creator.
  std::function<void(const Window& window)> on_window_created;
  // Every window event (UI thread), before the application's window-event handler.
  std::function<void(const Window& window, const WindowEvent& event)> on_window_event;
  // When the event loop has ended (main thread), before the process ends.
  std::function<void(const AppHandle& app)> on_exit;
  // The module's own commands, by full key ("<name>:<command>").
  std::vector<std::pair<std::string, PlatformCommandHandler>> commands;
};

// True when the application was assembled with a module of that name. Any thread.
bool is_module_attached(const AppHandle& app, std::string_view module_name);

// Names no module may take: they belong to the platform's own command groups.
bool is_reserved_module_name(std::string_view name);

}  // namespace platform
