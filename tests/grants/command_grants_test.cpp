// The compiled-in command grants: their keys are exactly what the thirteen permissions allow.
#include "descriptor/command_grants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "descriptor/shell_permissions.h"
#include "platform/grants/permission_lookup.h"
#include "platform/grants/platform_tables.h"

namespace {

// Resolves a single permission id and returns its allowed commands as a sorted set. A failed
// resolve records a non-fatal failure and yields an empty set, which then trips the caller's size
// checks.
std::set<std::string> allowed(const platform::PermissionTables& tables, const char* id) {
  auto resolved = platform::resolve_permissions(tables, {id});
  EXPECT_TRUE(resolved);
  return resolved ? std::set<std::string>(resolved->allowed_commands.begin(),
                                          resolved->allowed_commands.end())
                  : std::set<std::string>{};
}

// The grant keys must equal the union of the 92 core defaults, the one start-dragging command and
// the shell commands. The 92 + 1 + 11 check also proves the three groups do not overlap.
TEST(CommandGrants, KeysAreCoreDefaultPlusStartDraggingPlusShellCommands) {
  const auto tables = tavik::build_permission_tables();
  auto grants = tavik::build_command_grants(tables);
  ASSERT_TRUE(grants) << grants.error().text;

  std::set<std::string> expected = allowed(tables, "core:default");
  ASSERT_EQ(expected.size(), 92u);
  const auto dragging = allowed(tables, "core:window:allow-start-dragging");
  ASSERT_EQ(dragging.size(), 1u);
  expected.insert(dragging.begin(), dragging.end());
  expected.insert(tavik::SHELL_PERMISSION_COMMANDS.begin(), tavik::SHELL_PERMISSION_COMMANDS.end());
  ASSERT_EQ(expected.size(), 92u + 1u + 11u);

  std::vector<std::string> keys;
  // Keys are collected in iteration order, so comparing them with the set's sorted contents also
  // checks that order.
  for (const auto& [key, entries] : *grants) keys.push_back(key);
  EXPECT_EQ(keys, std::vector<std::string>(expected.begin(), expected.end()));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

  // No command of a module table is granted, nor a core command outside the defaults.
  for (const char* module : {"dialog", "notification", "opener", "updater", "window-state"}) {
    // at() throws if a module table is absent, which fails the test rather than skipping that
    // module.
    for (const auto& [id, entry] : tables.at(module).permission_entries) {
      for (const auto& command : entry.allow_commands) EXPECT_FALSE(grants->contains(command));
    }
  }
  for (const char* command : {"window:close", "webview:create", "app:exit"}) {
    EXPECT_FALSE(grants->contains(command)) << command;
  }
}

// Every key holds a local entry followed by one entry per compiled origin, each for windows main
// and preview. With 104 keys that is 104 × 4 × 2 = 832 labels and 104 × 3 = 312 address patterns.
// Collecting the patterns' addresses proves no pattern object is shared between entries.
TEST(CommandGrants, FourOwnedEntriesPerCommand) {
  const auto tables = tavik::build_permission_tables();
  auto grants = tavik::build_command_grants(tables);
  ASSERT_TRUE(grants) << grants.error().text;
  std::size_t labels = 0, addresses = 0;
  std::set<const void*> patterns;
  for (const auto& [key, entries] : *grants) {
    SCOPED_TRACE(key);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<platform::LocalOrigin>(entries[0].origin_rule));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& entry = entries[i];
      EXPECT_FALSE(entry.scope_ref);
      EXPECT_TRUE(entry.webview_patterns.empty());
      ASSERT_EQ(entry.window_patterns.size(), 2u);
      EXPECT_EQ(entry.window_patterns[0].source(), "main");
      EXPECT_EQ(entry.window_patterns[1].source(), "preview");
      labels += 2;
      for (const auto& pattern : entry.window_patterns) patterns.insert(&pattern);
      if (i == 0) continue;
      const auto* address = std::get_if<platform::AddressPattern>(&entry.origin_rule);
      ASSERT_NE(address, nullptr);
      // Entry i takes origin i − 1, so the compiled origins must appear in the same order as the
      // list.
      EXPECT_EQ(address->source(), tavik::COMPILED_GRANT_ORIGINS[i - 1]);
      patterns.insert(address);
      ++addresses;
    }
  }
  EXPECT_EQ(labels, 832u);
  EXPECT_EQ(addresses, 312u);
  EXPECT_EQ(patterns.size(), 832u + 312u);
}

TEST(CommandGrants, UnknownPermissionFailsTheBuild) {
  auto tables = tavik::build_permission_tables();
  // Without the core window table, the permissions under it cannot resolve, so the build must fail
  // with an error that names the table.
  tables.erase("core:window");
  auto grants = tavik::build_command_grants(tables);
  ASSERT_FALSE(grants);
  EXPECT_NE(grants.error().text.find("core:window"), std::string::npos) << grants.error().text;
}

}  // namespace
