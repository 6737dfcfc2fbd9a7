// The system opener: opens an address with the system's default handler for it.
#pragma once

#include <string_view>

#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/shell_module.h"

namespace platform {

inline constexpr std::string_view OPENER_MODULE = "opener";

ShellModule enable_system_opener();

// Opens `address` with the system's default handler, naming no program; returns without waiting
// for the handler. The module must be attached: its absence is a fatal error. Any thread.
[[nodiscard]] Result<void> hand_to_system_handler(const AppHandle& app, std::string_view address);

}  // namespace platform
