#include "platform/modules/dialogs/dialogs.h"

namespace platform {

ShellModule replace_page_dialogs() {
  // The page side is the dialogs page script; the module's commands are granted to no page, so
  // no handler is needed: a request that were admitted would be told the command is not available.
  ShellModule module;
  module.name = std::string(DIALOG_MODULE);
  return module;
}

}  // namespace platform
