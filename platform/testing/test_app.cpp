/*
 * Builds an AppDescriptor for runtime tests. It moves in the platform's permission tables, then
 * adds an application table with one "allow-<command>" entry for each granted command that has no
 * colon. Each granted command is then given to the local pages and to every remote origin pattern,
 * limited to the listed windows. Label and address patterns are compiled while the descriptor is
 * built, and any compile error ends the process through fatal.
 */
#include "platform/testing/test_app.h"

#include "platform/grants/platform_tables.h"
#include "platform/runtime/fatal.h"
#include "platform/runtime/page_scripts.h"

namespace platform::testing {
namespace {

// Compiles every window label text in input order. The first text that fails to compile stops the
// process and reports that text with its error.
std::vector<LabelPattern> label_patterns(const std::vector<std::string>& texts) {
  std::vector<LabelPattern> patterns;
  for (const std::string& text : texts) {
    auto pattern = LabelPattern::compile(text);
    if (!pattern) fatal("test label pattern " + text + ": " + pattern.error().text);
    patterns.push_back(std::move(pattern).value());
  }
  return patterns;
}

}  // namespace

AppDescriptor make_test_descriptor(const TestDescriptorOptions& options) {
  AppDescriptor descriptor;
  descriptor.app_settings.product_name = options.product_name;
  descriptor.app_settings.app_identifier = options.app_identifier;
  descriptor.app_settings.expose_page_api = true;
  descriptor.product_identity.display_name = options.product_name;
  for (auto& [name, table] : platform_permission_tables()) {
    descriptor.permission_tables.emplace(name, std::move(table));
  }
  PermissionTable app_table;
  for (const std::string& command : options.granted_commands) {
    // Commands with a colon get no entry in the application table but still get grants in the loop
    // below; for example "fs:read" is granted, but no "allow-fs:read" entry is made.
    if (command.find(':') != std::string::npos) continue;
    PermissionEntry entry;
    entry.permission_id = "allow-" + command;
    entry.allow_commands.push_back(command);
    app_table.permission_entries.emplace(entry.permission_id, entry);
  }
  descriptor.permission_tables.emplace(APP_PERMISSION_TABLE_KEY, std::move(app_table));
  for (const std::string& command : options.granted_commands) {
    std::vector<GrantEntry> entries;
    GrantEntry local;
    // Each grant entry compiles its own copy of the window patterns. With two windows and one
    // remote origin, a command gets two entries that each hold two patterns.
    local.window_patterns = label_patterns(options.windows);
    local.origin_rule = LocalOrigin{};
    entries.push_back(std::move(local));
    for (const std::string& origin : options.remote_origins) {
      auto pattern = AddressPattern::parse(origin);
      if (!pattern) fatal("test address pattern " + origin + ": " + pattern.error().text);
      GrantEntry remote;
      remote.window_patterns = label_patterns(options.windows);
      remote.origin_rule = std::move(pattern).value();
      entries.push_back(std::move(remote));
    }
    // emplace keeps the first entry, so a command listed twice keeps the grants built for its
    // first occurrence.
    descriptor.command_grants.emplace(command, std::move(entries));
  }
  descriptor.has_shell_permissions = true;
  descriptor.page_api_scripts = platform_page_scripts();
  return descriptor;
}

}  // namespace platform::testing
