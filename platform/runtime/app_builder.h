// Assembling the application: the modules, handlers and shared states it starts with, then the
// build from the descriptor and the event loop. All of it runs on the main thread, in this order.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/handlers.h"
#include "platform/runtime/shell_module.h"

namespace platform {

class Backend;

// The assembly: filled step by step; nothing in it takes effect before assemble_application.
class AppBuilder {
 public:
  AppBuilder() = default;
  AppBuilder(AppBuilder&&) noexcept = default;
  AppBuilder& operator=(AppBuilder&&) noexcept = default;

  std::shared_ptr<Backend> backend;
  std::vector<ShellModule> modules;
  CommandHandler command_handler;
  StartupHook startup_hook;
  WindowEventHandler window_event_handler;
  MenuEventHandler menu_event_handler;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states;
  std::vector<std::pair<std::string, PlatformCommandHandler>> platform_commands;
  // Pages' console messages are written to standard output (test runs read them there).
  bool page_console_on_stdout = false;
};

// A new assembly with the platform's defaults on the real backend. Defined by the backend library
// the executable links (platform/gtk on this system); the runtime itself names no backend.
AppBuilder create_app_builder();
// A new assembly on the given backend (tests pass the in-memory one).
AppBuilder create_app_builder(std::shared_ptr<Backend> backend);

// Adds one module; modules keep the order in which they were added. A reserved or repeated name
// makes assemble_application fail.
void attach_shell_module(AppBuilder& builder, ShellModule module);

void install_command_handler(AppBuilder& builder, CommandHandler handler);
void install_startup_hook(AppBuilder& builder, StartupHook hook);
void install_window_event_handler(AppBuilder& builder, WindowEventHandler handler);
void install_menu_event_handler(AppBuilder& builder, MenuEventHandler handler);

// Serves one platform command key with `handler` (a later registration of the same key wins).
void install_platform_command(AppBuilder& builder, std::string key, PlatformCommandHandler handler);

// Registers `value` under its type; from the build on, any thread finds it with get_shared_state.
// A second value of a type already registered is a fatal error.
void add_shared_state_erased_at_assembly(AppBuilder& builder, std::type_index type,
                                         std::shared_ptr<void> value);
template <class T>
void add_shared_state_at_assembly(AppBuilder& builder, T value) {
  add_shared_state_erased_at_assembly(builder, std::type_index(typeid(T)),
                                      std::make_shared<T>(std::move(value)));
}

// Builds the application from the assembly and the descriptor, which it takes over: the live
// command grants start from the descriptor's grants; the backend is attached; the modules run
// their assembly step in order (a later start of the program ends here with exit code 0, handed
// to the running one). Fails with a description; the caller treats that as fatal.
[[nodiscard]] Result<AppHandle> assemble_application(AppBuilder builder, AppDescriptor descriptor);

// Runs the event loop on the calling (main) thread, which becomes the UI thread: runs the startup
// hook once when the loop is ready, then serves events until the loop ends, shuts the application
// down in order and ends the process with the loop's exit code. Never returns. An exception that
// escapes a callback on the UI thread is fatal (exit code 101); one from a command handler is
// answered to its page instead.
[[noreturn]] void run_event_loop(AppHandle app);

// The same loop, returning its exit code instead of ending the process (tests): the modules' exit
// hooks run when the loop has ended, then a relaunch asked for starts the program anew.
int drive_event_loop(const AppHandle& app);

// The program's orderly end once its loop has ended, in this order: the modules' exit hooks (run
// once in all, so not again after drive_event_loop), then every window still open is closed, then
// this handle is let go of; the backend goes with the application's last handle, which is this
// one unless a worker still holds its own. UI thread.
void shut_down_application(AppHandle app);

}  // namespace platform
