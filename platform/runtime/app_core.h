// The application's own record behind every AppHandle. Internal to the runtime and the modules:
// the shell reaches it only through the operations of the public headers.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/grants/live_grants.h"
#include "platform/runtime/app_descriptor.h"
#include "platform/runtime/backend.h"
#include "platform/runtime/handlers.h"
#include "platform/runtime/shell_module.h"
#include "platform/runtime/task_pool.h"

namespace platform {

// One open window as the runtime knows it.
struct OpenWindow {
  std::string label;
  WindowId id = 0;
};

struct AppCore {
  // Fixed once assemble_application returns.
  std::shared_ptr<Backend> backend;
  std::shared_ptr<const AppDescriptor> descriptor;
  std::unique_ptr<LiveGrants> grants;  // has its own lock
  std::vector<ShellModule> modules;
  std::map<std::string, PlatformCommandHandler, std::less<>> platform_commands;
  CommandHandler command_handler;
  StartupHook startup_hook;
  WindowEventHandler window_event_handler;
  MenuEventHandler menu_event_handler;
  TaskPool tasks;
  std::once_flag exit_hooks_ran;

  // The state registry: its lock is held only to look a type up or to insert one.
  std::mutex states_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;

  // Open windows; the lock is held only to read or change the list.
  std::mutex windows_mutex;
  std::vector<OpenWindow> windows;
};

// The core behind a handle; a handle without one is a programming error and fatal.
AppCore& core_of(const AppHandle& app);

// Runtime hooks the backend calls (through BackendContext), on the UI thread.
void deliver_page_command(const AppHandle& app, PageCommand command);
void deliver_window_event(const AppHandle& app, WindowId window, const WindowEvent& event);
void deliver_menu_event(const AppHandle& app, std::string_view item_id);

// Runs the modules' exit hooks in module order, the first time it is called. Any thread.
void run_exit_hooks(const AppHandle& app);

}  // namespace platform
