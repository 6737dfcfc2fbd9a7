/*
 * Collects an application's parts in an AppBuilder and turns them into a running AppCore.
 * assemble_application checks the modules, runs their before_attach hooks before building
 * anything, moves the handlers, states and commands into the core, attaches the backend with
 * callbacks that reach the core only through a weak handle, and finally runs on_assemble.
 * drive_event_loop and run_event_loop then run the loop, run the exit hooks once, start the
 * program anew if asked, and end the process.
 */
#include "platform/runtime/app_builder.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "platform/runtime/app_core.h"
#include "platform/runtime/debug_log.h"
#include "platform/runtime/fatal.h"
#include "platform/runtime/local_origin.h"
#include "platform/runtime/window.h"

namespace platform {
namespace {

class CommandRegistry final : public PlatformCommandRegistry {
 public:
  // Keeps a reference to the core's map, so it must not outlive that map; here it lives only
  // inside assemble_application.
  explicit CommandRegistry(std::map<std::string, PlatformCommandHandler, std::less<>>& commands)
      : commands_(commands) {}
  void add(std::string key, PlatformCommandHandler handler) override {
    // Assignment replaces any handler already under the key, so the backend's registrations win
    // over earlier ones.
    commands_[std::move(key)] = std::move(handler);
  }

 private:
  std::map<std::string, PlatformCommandHandler, std::less<>>& commands_;
};

// Returns the first reserved or repeated name it meets.
Result<void> check_modules(const std::vector<ShellModule>& modules) {
  std::set<std::string, std::less<>> names;
  for (const ShellModule& module : modules) {
    if (is_reserved_module_name(module.name)) {
      return Error{"the module name \"" + module.name + "\" is reserved by the platform"};
    }
    if (!names.insert(module.name).second) {
      return Error{"the module \"" + module.name + "\" is attached twice"};
    }
  }
  return {};
}

}  // namespace

AppBuilder create_app_builder(std::shared_ptr<Backend> backend) {
  AppBuilder builder;
  builder.backend = std::move(backend);
  return builder;
}

void attach_shell_module(AppBuilder& builder, ShellModule module) {
  builder.modules.push_back(std::move(module));
}

// Each install_* call replaces the one before it; a builder holds one handler of each kind.
void install_command_handler(AppBuilder& builder, CommandHandler handler) {
  builder.command_handler = std::move(handler);
}

void install_startup_hook(AppBuilder& builder, StartupHook hook) {
  builder.startup_hook = std::move(hook);
}

void install_window_event_handler(AppBuilder& builder, WindowEventHandler handler) {
  builder.window_event_handler = std::move(handler);
}

void install_menu_event_handler(AppBuilder& builder, MenuEventHandler handler) {
  builder.menu_event_handler = std::move(handler);
}

void install_platform_command(AppBuilder& builder, std::string key,
                              PlatformCommandHandler handler) {
  // Appended, not replaced. A repeated key is resolved at assembly, where the later handler wins.
  builder.platform_commands.emplace_back(std::move(key), std::move(handler));
}

void add_shared_state_erased_at_assembly(AppBuilder& builder, std::type_index type,
                                         std::shared_ptr<void> value) {
  for (const auto& [registered, _] : builder.states) {
    if (registered == type) {
      // Registering the same type twice is fatal, not an error the caller gets back.
      fatal("shared state " + shared_state_type_name(type) + " is registered twice");
    }
  }
  builder.states.emplace_back(type, std::move(value));
}

Result<AppHandle> assemble_application(AppBuilder builder, AppDescriptor descriptor) {
  if (!builder.backend) return Error{"the application has no backend"};
  if (auto checked = check_modules(builder.modules); !checked) return checked.error();

  auto core = std::make_shared<AppCore>();
  core->backend = builder.backend;
  core->descriptor = std::make_shared<const AppDescriptor>(std::move(descriptor));
  AppHandle assembled_app{core};
  // `hook` points to a member of ShellModule. Modules without that hook are skipped, the first
  // failure stops the run, and its text is prefixed with the module's name.
  const auto run_hooks = [&](const std::vector<ShellModule>& modules, auto hook) -> Result<void> {
    for (const ShellModule& module : modules) {
      if (!(module.*hook)) continue;
      if (auto done = (module.*hook)(assembled_app); !done) {
        return Error{"module \"" + module.name + "\": " + done.error().text};
      }
    }
    return {};
  };
  // First of all: a later start that hands over ends here, having built nothing it would not use.
  if (auto claimed = run_hooks(builder.modules, &ShellModule::before_attach); !claimed) {
    return claimed.error();
  }

  const AppDescriptor& built = *core->descriptor;
  // Runs before the builder's handlers, states and commands move into the core, so anything it
  // adds to the builder is still carried over.
  if (built.asset_table) built.asset_table->prepare_assets(builder);
  core->grants = std::make_unique<LiveGrants>(built.command_grants, built.denied_commands,
                                              built.permission_tables, local_page_origin(built));
  core->command_handler = std::move(builder.command_handler);
  core->startup_hook = std::move(builder.startup_hook);
  core->window_event_handler = std::move(builder.window_event_handler);
  core->menu_event_handler = std::move(builder.menu_event_handler);
  for (auto& [type, value] : builder.states) core->states.emplace(type, std::move(value));

  // Platform commands: the builder's, then the modules' own, then the backend's (which serve the
  // built-in window and menu commands).
  for (auto& [key, handler] : builder.platform_commands) {
    // Plain assignment in order means a module command replaces a builder command with the same
    // key, and a backend command replaces both.
    core->platform_commands[key] = std::move(handler);
  }
  for (ShellModule& module : builder.modules) {
    for (auto& [key, handler] : module.commands) core->platform_commands[key] = std::move(handler);
    // Clearing removes the moved-from handlers before the modules are moved into the core.
    module.commands.clear();
  }
  CommandRegistry registry(core->platform_commands);
  core->backend->register_platform_commands(registry);
  core->modules = std::move(builder.modules);

  BackendContext context;
  context.descriptor = core->descriptor;
  context.page_console_on_stdout = builder.page_console_on_stdout;
  if (core->descriptor->app_settings.expose_page_api) {
    for (std::string_view script : core->descriptor->page_api_scripts) {
      context.page_scripts.emplace_back(script);
    }
  }
  // A weak handle, because the core owns the backend; a strong one in the backend's callbacks
  // would keep the core alive for ever.
  const WeakAppHandle weak{core};
  context.deliver_page_command = [weak](PageCommand command) {
    if (AppHandle app = lock_app_handle(weak)) {
      deliver_page_command(app, std::move(command));
    } else if (command.reply) {
      // A page command that arrives after the app is gone still gets a dropped error when it has a
      // reply, so its caller is not left waiting. Window and menu events are just lost.
      command.reply(Error{dropped_text(command.command), ErrorKind::dropped});
    }
  };
  context.deliver_window_event = [weak](WindowId window, const WindowEvent& event) {
    if (AppHandle app = lock_app_handle(weak)) deliver_window_event(app, window, event);
  };
  context.deliver_menu_event = [weak](std::string_view item_id) {
    if (AppHandle app = lock_app_handle(weak)) deliver_menu_event(app, item_id);
  };
  if (auto attached = core->backend->attach(std::move(context)); !attached) {
    return attached.error();
  }
  // on_assemble runs only once the backend is attached.
  if (auto assembled = run_hooks(core->modules, &ShellModule::on_assemble); !assembled) {
    return assembled.error();
  }
  return assembled_app;
}

int drive_event_loop(const AppHandle& app) {
  AppCore& core = core_of(app);
  const AppHandle ready_app = share_app_handle(app);
  // The ready callback holds its own shared handle, and a failing startup hook ends the process.
  const int exit_code = core.backend->run_event_loop([ready_app] {
    AppCore& ready_core = core_of(ready_app);
    if (!ready_core.startup_hook) return;
    if (auto done = ready_core.startup_hook(ready_app); !done) {
      fatal("The application could not be started: " + done.error().text);
    }
  });
  run_exit_hooks(app);
  // Only now: the exit hooks save what the next start reads (the window placements).
  if (core.backend->relaunch_requested()) {
    if (auto started = core.backend->start_anew(); !started) {
      fatal("the program could not start itself anew: " + started.error().text);
    }
  }
  return exit_code;
}

void run_exit_hooks(const AppHandle& app) {
  AppCore& core = core_of(app);
  // call_once lets drive_event_loop, clean_up_before_exit and shut_down_application all call this;
  // whichever comes first runs the hooks, and the rest do nothing.
  std::call_once(core.exit_hooks_ran, [&] {
    for (const ShellModule& module : core.modules) {
      if (module.on_exit) module.on_exit(app);
    }
  });
}

void clean_up_before_exit(const AppHandle& app) {
  run_exit_hooks(app);
  std::vector<OpenWindow> windows;
  {
    AppCore& core = core_of(app);
    std::lock_guard lock(core.windows_mutex);
    windows = core.windows;
  }
  // The program ends next whatever happens: a window that has closed meanwhile needs no hiding.
  for (const OpenWindow& open : windows) {
    // drop_failure discards each error, so one window that cannot be hidden does not stop the
    // others from being hidden.
    drop_failure("hide a window before the program ends",
                 hide_window(Window{share_app_handle(app), open.label, open.id}));
  }
}

void shut_down_application(AppHandle app) {
  run_exit_hooks(app);
  core_of(app).backend->close_windows();
  // The handle is taken by value, and this releases that reference before the function returns.
  app = {};
}

void run_event_loop(AppHandle app) {
  // From here on the UI thread runs callbacks of the toolkit's C code, which an exception must not
  // unwind through.
  make_uncaught_exceptions_fatal();
  const int exit_code = drive_event_loop(app);
  shut_down_application(std::move(app));
  // Flushes every C output stream, since terminate_process runs no static destructors to do it.
  std::fflush(nullptr);
  // A command task may still be running on a worker thread, and the engine keeps threads of its
  // own: the process ends without running static destructors those threads could still reach.
  terminate_process(exit_code);
}

}  // namespace platform
