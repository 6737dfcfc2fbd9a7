// Single-instance coordination: one running process per user session. A later start hands its
// command-line arguments and working directory to the running process and ends with exit code 0
// while its application is being assembled, before the backend starts its toolkit and engine.
#pragma once

#include "platform/runtime/handlers.h"
#include "platform/runtime/shell_module.h"

namespace platform {

inline constexpr std::string_view SINGLE_INSTANCE_MODULE = "single-instance";

// The module; `on_second` runs on the running process's UI thread once for every later start.
ShellModule claim_single_instance(SecondInstanceHandler on_second);

}  // namespace platform
