#include "platform/runtime/update_module.h"

namespace platform {

ShellModule enable_update_module() {
  // Registration only: the updater's operations read their settings from the descriptor and
  // check that this module is attached.
  ShellModule module;
  module.name = std::string(UPDATER_MODULE);
  return module;
}

}  // namespace platform
