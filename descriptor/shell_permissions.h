// The shell's own permission table, and the sixteen tables the descriptor carries.
#pragma once

#include <array>
#include <string_view>

#include "platform/grants/permission_table.h"

namespace tavik {

// The shell's eleven commands, as dispatch_command receives them, in ascending byte order.
inline constexpr std::array<std::string_view, 11> SHELL_PERMISSION_COMMANDS = {
    "alive",      "clear_server",  "expect_download", "get_server",
    "notify_msg", "open_external", "open_preview",    "set_badge",
    "set_server", "update_check",  "update_install"};

// One "allow-<command>" and one "deny-<command>" entry per shell command ("_" written "-"); no
// default set, no named sets, no scope.
platform::PermissionTable shell_permissions();

// The sixteen permission tables: the shell's own under the platform's key for the application's
// table, then the platform's fifteen under their names.
platform::PermissionTables build_permission_tables();

}  // namespace tavik
