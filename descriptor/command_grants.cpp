/*
 * Turns the granted permission identifiers into a command grant table: it resolves them against
 * the tables, compiles each window pattern and origin pattern once, then gives every allowed
 * command one entry per origin rule. The first failed resolution or pattern returns its error at
 * once, and no partial table is returned.
 */
#include "descriptor/command_grants.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/grants/permission_lookup.h"

namespace tavik {

platform::Result<platform::CommandGrantTable> build_command_grants(
    const platform::PermissionTables& tables) {
  const std::vector<std::string> identifiers(GRANTED_PERMISSIONS.begin(),
                                             GRANTED_PERMISSIONS.end());
  platform::Result<platform::ResolvedPermissions> resolved =
      platform::resolve_permissions(tables, identifiers);
  if (!resolved) return resolved.error();

  // Each text is compiled once; every entry then gets its own copy of the compiled patterns.
  std::vector<platform::LabelPattern> windows;
  windows.reserve(GRANTED_WINDOWS.size());
  for (const std::string_view window : GRANTED_WINDOWS) {
    platform::Result<platform::LabelPattern> pattern = platform::LabelPattern::compile(window);
    if (!pattern) return pattern.error();
    windows.push_back(std::move(*pattern));
  }
  std::vector<platform::OriginRule> rules;
  rules.reserve(1 + COMPILED_GRANT_ORIGINS.size());
  // The local-origin rule goes first, so each command's entries start with it, followed by
  // COMPILED_GRANT_ORIGINS in array order: four entries in all.
  rules.emplace_back(platform::LocalOrigin{});
  for (const std::string_view origin : COMPILED_GRANT_ORIGINS) {
    platform::Result<platform::AddressPattern> pattern = platform::AddressPattern::parse(origin);
    if (!pattern) return pattern.error();
    rules.emplace_back(std::move(*pattern));
  }

  platform::CommandGrantTable grants;
  for (const std::string& command : resolved->allowed_commands) {
    std::vector<platform::GrantEntry> entries;
    entries.reserve(rules.size());
    for (const platform::OriginRule& rule : rules) {
      // Only the window patterns and the origin rule are filled; the remaining fields stay empty.
      entries.push_back(platform::GrantEntry{std::nullopt, windows, {}, rule});
    }
    // The end() hint suits commands arriving in order, and insert_or_assign keeps a single key for
    // a command seen twice.
    grants.insert_or_assign(grants.end(), command, std::move(entries));
  }
  return grants;
}

}  // namespace tavik
