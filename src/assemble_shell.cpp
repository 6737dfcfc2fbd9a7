/*
 * Registers the shell's modules, handlers, shared states and start-up hook on the platform's
 * builder, then turns the builder and descriptor into an application. assemble_shell only records
 * registrations: the setup hook keeps `outside` and calls setup_shell later, once the platform
 * passes it an application handle. build_descriptor_on_thread runs the descriptor build on a
 * worker with a large stack and joins that worker before reading the result. When either thread
 * creation or assembly fails, the code calls platform::fatal instead of returning to the caller.
 */
#include "src/assemble_shell.h"

#include <optional>
#include <string>
#include <utility>

#include "boot/embedded_assets.h"
#include "descriptor/build_app_descriptor.h"
#include "platform/modules/dialogs/dialogs.h"
#include "platform/modules/notifications/notifications.h"
#include "platform/modules/opener/opener.h"
#include "platform/modules/single_instance/single_instance.h"
#include "platform/modules/window_state/window_state.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/fatal.h"
#include "platform/runtime/threads.h"
#include "platform/runtime/update_module.h"
#include "src/company_server.h"
#include "src/dispatch_command.h"
#include "src/downloads.h"
#include "src/liveness.h"
#include "src/menu_events.h"
#include "src/second_instance.h"

namespace tavik {
namespace {

// Prefix of the fatal message when assembly fails; the platform's error text is appended after ":
// ".
constexpr std::string_view START_FAILED = "타빅 데스크톱을 시작하지 못했어요";
// Prefix of the fatal message when the descriptor worker cannot start; the thread error text
// follows it.
constexpr std::string_view THREAD_FAILED = "unable to create thread with 8MiB stack";

}  // namespace

void assemble_shell(platform::AppBuilder& builder, ShellEnvironment outside) {
  // A reader in `outside` that tests false means the real process environment is used; tests pass
  // their own reader instead.
  const platform::EnvironmentReader environment =
      outside.environment ? outside.environment : platform::process_environment();
  // Only whether the variable is set matters; its value is never looked at.
  builder.page_console_on_stdout = environment(PAGE_CONSOLE_VARIABLE).has_value();
  platform::attach_shell_module(builder, platform::claim_single_instance(handle_second_instance));
  platform::attach_shell_module(builder, platform::persist_window_placement());
  platform::attach_shell_module(builder, platform::enable_desktop_notices());
  platform::attach_shell_module(builder, platform::enable_update_module());
  platform::attach_shell_module(builder, platform::enable_system_opener());
  platform::attach_shell_module(builder, platform::replace_page_dialogs());

  platform::install_menu_event_handler(builder, handle_menu_event);

  platform::add_shared_state_at_assembly(builder, PendingDownload{});
  platform::add_shared_state_at_assembly(builder, CustomServer{});
  // last_answer starts at the monotonic time of assembly rather than at a default-constructed
  // instant.
  Liveness liveness;
  liveness.last_answer =
      platform::SharedValue<platform::MonotonicInstant>(platform::monotonic_now());
  platform::add_shared_state_at_assembly(builder, std::move(liveness));

  platform::install_command_handler(builder, dispatch_command);
  // The reader was copied out of `outside` above, so moving `outside` into the hook here leaves
  // nothing else depending on it.
  platform::install_startup_hook(builder,
                                 [outside = std::move(outside)](const platform::AppHandle& app) {
                                   return setup_shell(app, outside);
                                 });
  platform::install_window_event_handler(builder, handle_window_event);
}

platform::AppDescriptor build_descriptor_on_thread() {
  // Written only by the worker and read only after wait_for_thread has joined it.
  std::optional<platform::AppDescriptor> descriptor;
  auto thread = platform::start_worker_thread(
      // A failure inside the build is a fatal error there, and so is an exception on this thread.
      [&descriptor] { descriptor.emplace(build_app_descriptor(embedded_asset_table())); },
      platform::WorkerThreadOptions{"descriptor", DESCRIPTOR_STACK_SIZE});
  if (!thread) platform::fatal(std::string(THREAD_FAILED) + ": " + thread.error().text);
  platform::wait_for_thread(*thread);
  // Dereferenced without a check, relying on the comment above: the worker either fills
  // `descriptor` or ends the process.
  return std::move(*descriptor);
}

platform::AppHandle build_application(platform::AppBuilder builder,
                                      platform::AppDescriptor descriptor) {
  auto app = platform::assemble_application(std::move(builder), std::move(descriptor));
  // The platform's error text is appended to the start-up failure message.
  if (!app) platform::fatal(std::string(START_FAILED) + ": " + app.error().text);
  return std::move(*app);
}

}  // namespace tavik
