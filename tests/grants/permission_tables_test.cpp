// The permission tables' shape and the lookup of permission identifiers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "descriptor/command_grants.h"
#include "descriptor/shell_permissions.h"
#include "platform/grants/permission_lookup.h"
#include "platform/grants/platform_tables.h"

namespace {

using platform::PermissionTables;
using platform::resolve_permissions;

// Returns a set, so comparisons ignore order and duplicates. A resolution error records a
// non-fatal failure with its text and yields an empty set, so the caller's own comparison fails as
// well.
std::set<std::string> allowed(const PermissionTables& tables, std::vector<std::string> ids) {
  auto resolved = resolve_permissions(tables, ids);
  EXPECT_TRUE(resolved) << (resolved ? "" : resolved.error().text);
  if (!resolved) return {};
  return {resolved->allowed_commands.begin(), resolved->allowed_commands.end()};
}

// The platform half alone holds these fifteen tables in this order. build_permission_tables adds
// one more under APP_PERMISSION_TABLE_KEY, which gives sixteen.
TEST(PermissionTables, SixteenTablesFiledShellFirstThenPlatformInBuildOrder) {
  const auto platform_tables = platform::platform_permission_tables();
  std::vector<std::string> names;
  // Names are gathered into a vector, so the comparison checks the order the container yields as
  // well as membership.
  for (const auto& [name, table] : platform_tables) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                             "core:menu", "core:path", "core:resources",
                                             "core:tray", "core:webview", "core:window", "dialog",
                                             "notification", "opener", "updater", "window-state"}));
  const PermissionTables tables = tavik::build_permission_tables();
  EXPECT_EQ(tables.size(), 16u);
  EXPECT_TRUE(tables.contains(platform::APP_PERMISSION_TABLE_KEY));
}

TEST(PermissionTables, PlatformTableCounts) {
  struct Case {
    const char* table;
    // commands_named counts distinct commands named by any allow or deny entry. default_allows
    // counts the commands that "<table>:default" resolves to, with nested sets followed.
    std::size_t entries, commands_named, default_members, default_allows;
  };
  // core:window has 156 entries over 78 commands: one allow and one deny per command. opener has 7
  // entries but only 3 commands, because allow-default-urls names none. This is also why its 3
  // default members allow 2 commands. core has no entries; its nine members expand to 92 commands.
  const Case cases[] = {
      {"core", 0, 0, 9, 92},          {"core:app", 30, 15, 8, 8},
      {"core:event", 8, 4, 4, 4},     {"core:image", 10, 5, 5, 5},
      {"core:menu", 44, 22, 22, 22},  {"core:path", 16, 8, 8, 8},
      {"core:resources", 2, 1, 1, 1}, {"core:tray", 24, 12, 12, 12},
      {"core:webview", 36, 18, 4, 4}, {"core:window", 156, 78, 28, 28},
      {"dialog", 10, 3, 3, 3},        {"notification", 32, 16, 16, 16},
      {"opener", 7, 3, 3, 2},         {"updater", 8, 4, 4, 4},
      {"window-state", 6, 3, 3, 3},
  };
  const PermissionTables tables = tavik::build_permission_tables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const auto& table = tables.at(c.table);
    std::set<std::string> named;
    // Deny commands are collected too, so a command named by both halves of its pair is counted
    // once.
    for (const auto& [id, entry] : table.permission_entries) {
      named.insert(entry.allow_commands.begin(), entry.allow_commands.end());
      named.insert(entry.deny_commands.begin(), entry.deny_commands.end());
    }
    EXPECT_EQ(table.permission_entries.size(), c.entries);
    EXPECT_EQ(named.size(), c.commands_named);
    ASSERT_TRUE(table.default_set);
    EXPECT_EQ(table.default_set->set_id, "default");
    EXPECT_EQ(table.default_set->set_description, "");
    EXPECT_EQ(table.default_set->member_ids.size(), c.default_members);
    EXPECT_EQ(allowed(tables, {std::string(c.table) + ":default"}).size(), c.default_allows);
    EXPECT_FALSE(table.scope_schema);
    EXPECT_TRUE(table.named_sets.empty());
  }
}

// Every platform entry is one half of an allow/deny pair naming one command, and every default
// member of a group or module is a bare allow identifier of its own table.
TEST(PermissionTables, PlatformEntriesArePairsAndDefaultsAreOwnAllowEntries) {
  const auto tables = platform::platform_permission_tables();
  for (const auto& [name, table] : tables) {
    SCOPED_TRACE(name);
    for (const auto& [id, entry] : table.permission_entries) {
      EXPECT_EQ(entry.permission_id, id);
      EXPECT_FALSE(entry.entry_description);
      EXPECT_FALSE(entry.deny_scope);
      // allow-default-urls is the one platform entry allowed to carry an allow scope. It names no
      // command, so the pair checks below do not apply to it.
      if (id == "allow-default-urls") continue;
      EXPECT_FALSE(entry.allow_scope);
      EXPECT_EQ(entry.allow_commands.size() + entry.deny_commands.size(), 1u);
      const bool allow = id.starts_with("allow-");
      ASSERT_TRUE(allow || id.starts_with("deny-")) << id;
      EXPECT_EQ(entry.allow_commands.size(), allow ? 1u : 0u) << id;
      // "allow-" is six characters and "deny-" five. So "allow-close" pairs with "deny-close", and
      // "deny-close" pairs with "allow-close".
      const std::string twin = allow ? "deny-" + id.substr(6) : "allow-" + id.substr(5);
      ASSERT_TRUE(table.permission_entries.contains(twin)) << id;
      const auto& other = table.permission_entries.at(twin);
      // The command an allow entry grants must be exactly the command its deny twin denies, and
      // the reverse.
      EXPECT_EQ(allow ? entry.allow_commands : entry.deny_commands,
                allow ? other.deny_commands : other.allow_commands);
    }
    // core's default members are other tables' sets such as "core:path:default", not entries of
    // its own, so the own-entry check skips it.
    if (name == "core") continue;
    for (const std::string& member : table.default_set->member_ids) {
      EXPECT_TRUE(member.starts_with("allow-") && table.permission_entries.contains(member))
          << member;
    }
  }
}

// Compared as a vector, so the order of the nine group defaults is fixed as well as their
// presence.
TEST(PermissionTables, CoreGathersTheNineGroupDefaultsInOrder) {
  const PermissionTables tables = tavik::build_permission_tables();
  const auto& core = tables.at("core");
  EXPECT_TRUE(core.permission_entries.empty());
  EXPECT_EQ(core.default_set->member_ids,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST(PermissionTables, DialogsOpenerAndWindowSpecialCases) {
  const PermissionTables tables = tavik::build_permission_tables();
  // Five pairs over three commands.
  EXPECT_EQ(tables.at("dialog").permission_entries.size(), 10u);
  // ask, confirm and message each allow the same command. This is how five pairs cover only three
  // commands.
  EXPECT_EQ(allowed(tables, {"dialog:allow-ask", "dialog:allow-confirm", "dialog:allow-message"}),
            (std::set<std::string>{"dialog:message"}));

  // The opener's default allows two commands; its third member is the scope entry.
  const auto& opener = tables.at("opener");
  // The scope entry names no command but carries a four-element allow scope. It is the last
  // default member, which is why opener:default resolves to two commands from three members.
  const auto& scope = opener.permission_entries.at("allow-default-urls");
  EXPECT_TRUE(scope.allow_commands.empty() && scope.deny_commands.empty());
  ASSERT_TRUE(scope.allow_scope);
  EXPECT_EQ(scope.allow_scope->size(), 4u);
  EXPECT_EQ(opener.default_set->member_ids.back(), "allow-default-urls");
  EXPECT_EQ(allowed(tables, {"opener:default"}).size(), 2u);

  // Start dragging only through its own permission; toggling maximise is in the default.
  const auto window_default = allowed(tables, {"core:window:default"});
  // Start dragging is left out of the window default. The dedicated identifier grants exactly that
  // one command and nothing else.
  EXPECT_FALSE(window_default.contains(std::string(platform::WINDOW_START_DRAGGING_COMMAND)));
  EXPECT_TRUE(window_default.contains(std::string(platform::WINDOW_TOGGLE_MAXIMIZE_COMMAND)));
  EXPECT_EQ(allowed(tables, {std::string(platform::WINDOW_ALLOW_START_DRAGGING)}),
            (std::set<std::string>{std::string(platform::WINDOW_START_DRAGGING_COMMAND)}));

  // A page builds an application menu from the default set alone.
  const auto core_default = allowed(tables, {std::string(platform::CORE_DEFAULT)});
  // Each of these menu commands must be reachable from CORE_DEFAULT alone, with no extra
  // identifier named.
  for (const auto key :
       {platform::MENU_NEW_COMMAND, platform::MENU_APPEND_COMMAND, platform::MENU_SET_TEXT_COMMAND,
        platform::MENU_SET_ACCELERATOR_COMMAND, platform::MENU_SET_AS_APP_MENU_COMMAND}) {
    EXPECT_TRUE(core_default.contains(std::string(key))) << key;
  }
}

// The shell table has no default set, so each entry must be named on its own. The 22 entries are
// 11 commands times allow and deny. All allows come first, at indices 0 to 10, then all denies at
// 11 to 21.
TEST(ShellPermissions, TwentyTwoEntriesAllowThenDenyPerCommand) {
  const auto table = tavik::shell_permissions();
  EXPECT_FALSE(table.default_set);
  EXPECT_FALSE(table.scope_schema);
  EXPECT_TRUE(table.named_sets.empty());
  ASSERT_EQ(table.permission_entries.size(), 22u);
  std::vector<std::string> ids;
  for (const auto& [id, entry] : table.permission_entries) {
    ids.push_back(id);
    EXPECT_EQ(entry.permission_id, id);
    EXPECT_FALSE(entry.entry_description || entry.allow_scope || entry.deny_scope);
  }
  EXPECT_EQ(ids.front(), "allow-alive");
  EXPECT_EQ(ids[10], "allow-update-install");
  EXPECT_EQ(ids[11], "deny-alive");
  EXPECT_EQ(ids.back(), "deny-update-install");
  // Identifiers carry "-" where command names carry "_".
  const auto& clear = table.permission_entries.at("allow-clear-server");
  EXPECT_EQ(clear.allow_commands, std::vector<std::string>{"clear_server"});
  EXPECT_TRUE(clear.deny_commands.empty());
  const auto& deny = table.permission_entries.at("deny-expect-download");
  EXPECT_EQ(deny.deny_commands, std::vector<std::string>{"expect_download"});
  EXPECT_TRUE(deny.allow_commands.empty());
}

// core:default alone resolves to 92 commands. Shell identifiers are picked as those without a
// colon, since every platform identifier carries its table prefix. They must resolve to exactly
// SHELL_PERMISSION_COMMANDS.
TEST(PermissionLookup, ResolutionCounts) {
  const PermissionTables tables = tavik::build_permission_tables();
  EXPECT_EQ(allowed(tables, {"core:default"}).size(), 92u);
  std::vector<std::string> shell;
  for (const auto id : tavik::GRANTED_PERMISSIONS) {
    if (id.find(':') == std::string_view::npos) shell.emplace_back(id);
  }
  const auto shell_commands = allowed(tables, shell);
  EXPECT_EQ(shell_commands, (std::set<std::string>(tavik::SHELL_PERMISSION_COMMANDS.begin(),
                                                   tavik::SHELL_PERMISSION_COMMANDS.end())));
  EXPECT_EQ(allowed(tables, std::vector<std::string>(tavik::GRANTED_PERMISSIONS.begin(),
                                                     tavik::GRANTED_PERMISSIONS.end()))
                .size(),
            104u);
  // Union: naming an identifier twice or through two sets counts its commands once.
  EXPECT_EQ(allowed(tables, {"core:default", "core:window:default", "core:default"}).size(), 92u);

  // An allow and a deny of the same command do not cancel each other. The result records the
  // command once as denied and once as allowed.
  auto denied = resolve_permissions(tables, {"deny-alive", "allow-alive"});
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->denied_commands.size(), 1u);
  EXPECT_EQ(denied->allowed_commands.size(), 1u);
}

// Each bad identifier comes after a valid one, so the valid one cannot mask the failure. The error
// must quote the offending identifier. The list covers an unknown entry, a bare "default", an
// unknown table, a table name alone, empty parts, and a prefixed spelling of a shell identifier.
TEST(PermissionLookup, IdentifiersThatFindNothingAreErrors) {
  const PermissionTables tables = tavik::build_permission_tables();
  for (const char* id :
       {"allow-teleport", "default", "core:window:allow-teleport", "core:nothing:default", "core",
        "", ":allow-alive", "__app__:allow-alive", "core:window:", "allow-alive:"}) {
    auto resolved = resolve_permissions(tables, {"allow-alive", id});
    EXPECT_FALSE(resolved) << id;
    if (!resolved) {
      EXPECT_NE(resolved.error().text.find(id), std::string::npos) << id;
    }
  }
}

// A set whose members lead back to itself resolves to the union instead of recursing forever; a
// member naming nothing is reported with the set that names it.
TEST(PermissionLookup, SetsNamingThemselvesAndBrokenMembers) {
  // a's default holds allow-x, b:default and itself, spelled as the bare "default"; b's default
  // holds a:default again. Resolution expands a:default to a:x, then b:default to b:y, then meets
  // a:default again and stops, giving {a:x, b:y}.
  PermissionTables tables;
  platform::PermissionTable a;
  a.permission_entries["allow-x"] = {"allow-x", {"a:x"}, {}, {}, {}, {}};
  a.default_set = platform::PermissionSet{"default", "", {"allow-x", "b:default", "default"}};
  platform::PermissionTable b;
  b.permission_entries["allow-y"] = {"allow-y", {"b:y"}, {}, {}, {}, {}};
  b.default_set = platform::PermissionSet{"default", "", {"a:default", "allow-y"}};
  // allow-z names nothing in b. The error must name the set "b:broken" that contains it, not only
  // the missing member.
  b.named_sets["broken"] = platform::PermissionSet{"broken", "", {"allow-z"}};
  tables.emplace("a", a);
  tables.emplace("b", b);
  EXPECT_EQ(allowed(tables, {"a:default"}), (std::set<std::string>{"a:x", "b:y"}));
  auto broken = resolve_permissions(tables, {"b:broken"});
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().text.find("b:broken"), std::string::npos) << broken.error().text;
}

}  // namespace
