// Registration of the application updater module. The updater's operations
// (platform/modules/updater) take their endpoint and public key from the descriptor and work only
// when this module is attached.
#pragma once

#include <string_view>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/shell_module.h"

namespace platform {

inline constexpr std::string_view UPDATER_MODULE = "updater";

ShellModule enable_update_module();

}  // namespace platform
