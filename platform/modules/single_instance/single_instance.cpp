#include "platform/modules/single_instance/single_instance.h"

#include <cstdio>

#include "platform/runtime/app_core.h"
#include "platform/runtime/fatal.h"

namespace platform {

ShellModule claim_single_instance(SecondInstanceHandler on_second) {
  ShellModule module;
  module.name = std::string(SINGLE_INSTANCE_MODULE);
  // Before the backend attaches: a later start that hands over never starts the toolkit or engine.
  module.before_attach = [on_second = std::move(on_second)](const AppHandle& app) -> Result<void> {
    AppCore& core = core_of(app);
    std::weak_ptr<AppCore> weak = app.core;
    auto role = core.backend->claim_single_instance(
        core.descriptor->app_settings.app_identifier,
        [weak, on_second](std::vector<std::string> arguments, std::string working_directory) {
          AppHandle running{weak.lock()};
          if (running && on_second) {
            on_second(running, std::move(arguments), std::move(working_directory));
          }
        });
    if (!role) return role.error();
    if (*role == InstanceRole::handed_over) {
      // The running instance has this start's arguments; this process has nothing left to do.
      std::fflush(nullptr);
      terminate_process(0);
    }
    return {};
  };
  return module;
}

}  // namespace platform
