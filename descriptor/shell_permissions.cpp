/*
 * Builds the shell's permission table, with one allow entry and one deny entry per shell command,
 * and places it beside the platform's own tables in the set the descriptor carries.
 */
#include "descriptor/shell_permissions.h"

#include <string>

#include "platform/grants/platform_tables.h"

namespace tavik {

platform::PermissionTable shell_permissions() {
  platform::PermissionTable table;
  // All "allow-" identifiers sort before all "deny-" ones, so this builds them in stored order.
  for (const bool allow : {true, false}) {
    for (const std::string_view command : SHELL_PERMISSION_COMMANDS) {
      platform::PermissionEntry entry;
      entry.permission_id = allow ? "allow-" : "deny-";
      // Underscores become hyphens, so clear_server gives allow-clear-server and
      // deny-clear-server.
      for (const char c : command) entry.permission_id += c == '_' ? '-' : c;
      (allow ? entry.allow_commands : entry.deny_commands).emplace_back(command);
      // The key is copied first because moving entry in the same call could leave permission_id
      // empty.
      std::string id = entry.permission_id;
      table.permission_entries.emplace(std::move(id), std::move(entry));
    }
  }
  return table;
}

platform::PermissionTables build_permission_tables() {
  platform::PermissionTables tables;
  tables.emplace(platform::APP_PERMISSION_TABLE_KEY, shell_permissions());
  // emplace keeps an existing entry, so a platform table whose name is already present would not
  // replace it.
  for (auto& [name, table] : platform::platform_permission_tables()) {
    tables.emplace(std::move(name), std::move(table));
  }
  return tables;
}

}  // namespace tavik
