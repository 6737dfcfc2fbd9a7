// Turning the permission identifiers that a grant names into the commands they allow and deny.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/grants/permission_table.h"

namespace platform {

struct ResolvedPermissions {
  std::set<std::string, std::less<>> allowed_commands;
  std::set<std::string, std::less<>> denied_commands;
};

// Looks every identifier up and returns the union of their commands. An identifier without ":"
// names a permission of the application's own table; otherwise the text before the last ":" is
// the table and the text after it the entry, "default" or a named set, whose members are looked up
// in turn. Fails, naming the identifier, when any identifier or set member finds nothing.
[[nodiscard]] Result<ResolvedPermissions> resolve_permissions(
    const PermissionTables& tables, const std::vector<std::string>& identifiers);

}  // namespace platform
