/*
 * Has assemble_shell configure a platform app builder, builds the application with its descriptor
 * and runs its event loop.
 */
#include "src/run_shell.h"

#include <utility>

#include "platform/runtime/app_builder.h"
#include "src/assemble_shell.h"

namespace tavik {

void run_shell() {
  platform::AppBuilder builder = platform::create_app_builder();
  assemble_shell(builder);
  platform::AppDescriptor descriptor = build_descriptor_on_thread();
  platform::run_event_loop(build_application(std::move(builder), std::move(descriptor)));
}

}  // namespace tavik
