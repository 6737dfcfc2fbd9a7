/*
 * Builds the platform's fifteen permission tables from lists of command names. Most tables come
 * from group_table, which files an allow and a deny entry for every command and gathers the allow
 * entries of the listed defaults into the table's default set. The dialog and opener tables are
 * filed by hand, and core holds no entries, only a default set naming the default sets of the nine
 * core groups by full identifier. An entry's identifier spells the command with dashes while the
 * key it grants keeps the underscores, so "emit_to" in "event" gives "allow-emit-to" and
 * "deny-emit-to" for "event:emit_to".
 */
#include "platform/grants/platform_tables.h"

#include <initializer_list>

namespace platform {
namespace {

using Names = std::initializer_list<std::string_view>;

// Turns a command name into the suffix of its permission identifiers by replacing every underscore
// with a dash, so "set_always_on_top" becomes "set-always-on-top"; every other character, letter
// case included, is kept.
std::string dashed(std::string_view command) {
  std::string text(command);
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

// The entry carries exactly one command, on the allow list when `allow` is true and on the deny
// list otherwise; its description and scopes stay empty.
PermissionEntry command_entry(std::string id, std::string key, bool allow) {
  PermissionEntry entry;
  entry.permission_id = std::move(id);
  (allow ? entry.allow_commands : entry.deny_commands).push_back(std::move(key));
  return entry;
}

// Files the pair "allow-<suffix>" / "deny-<suffix>" for one command.
void add_pair(PermissionTable& table, std::string_view suffix, std::string key) {
  // Runs twice, allow first, so every call files both identifiers, and each entry's permission_id
  // is the same text as its map key, as the table's rules require.
  for (const bool allow : {true, false}) {
    std::string id = (allow ? "allow-" : "deny-") + std::string(suffix);
    // emplace leaves an entry already filed under the same identifier in place, so when two calls
    // file the same suffix the first entry's command is the one kept.
    table.permission_entries.emplace(id, command_entry(id, key, allow));
  }
}

// Every default set carries the local identifier "default" and an empty description; its members
// keep the order they are given in.
PermissionSet default_set(std::vector<std::string> members) {
  return PermissionSet{DEFAULT_SET_ID, "", std::move(members)};
}

// A table with one allow/deny pair per command; the default set allows `defaults`, in that order.
PermissionTable group_table(std::string_view module, Names defaults, Names others) {
  PermissionTable table;
  std::vector<std::string> members;
  for (const std::string_view command : defaults) {
    // The command key joins the module name to the undashed command, so module "window-state" and
    // command "file_name" give key "window-state:file_name" under the identifier
    // "allow-file-name".
    add_pair(table, dashed(command), std::string(module) + ":" + std::string(command));
    // Only commands listed in `defaults` join the default set, and only through their allow entry;
    // deny entries and the `others` commands are filed but must be granted by their own
    // identifiers.
    members.push_back("allow-" + dashed(command));
  }
  for (const std::string_view command : others) {
    add_pair(table, dashed(command), std::string(module) + ":" + std::string(command));
  }
  table.default_set = default_set(std::move(members));
  return table;
}

PermissionTable core_table() {
  PermissionTable table;
  // Each member contains ":", so it is looked up as a full identifier: "core:path:default" splits
  // at its last ":" into table "core:path" and that table's default set. Having no entries of its
  // own, "core:default" grants only what these nine sets grant.
  table.default_set =
      default_set({"core:path:default", "core:event:default", "core:window:default",
                   "core:webview:default", "core:app:default", "core:image:default",
                   "core:resources:default", "core:menu:default", "core:tray:default"});
  return table;
}

PermissionTable app_table() {
  // The second list (show, hide, exit and the rest) is filed as allow/deny pairs but left out of
  // the default set.
  return group_table("app",
                     {"version", "name", "engine_version", "identifier", "default_window_icon",
                      "package_kind", "register_listener", "remove_listener"},
                     {"show", "hide", "set_theme", "set_dock_visibility", "data_store_identifiers",
                      "remove_data_store", "exit"});
}

PermissionTable event_table() {
  // Every event command is on by default; nothing is left to be granted separately.
  return group_table("event", {"listen", "unlisten", "emit", "emit_to"}, {});
}

PermissionTable image_table() {
  return group_table("image", {"new", "from_bytes", "from_path", "rgba", "size"}, {});
}

PermissionTable menu_table() {
  return group_table("menu",
                     {"new",
                      "append",
                      "prepend",
                      "insert",
                      "remove",
                      "remove_at",
                      "items",
                      "get",
                      "popup",
                      "create_default",
                      "set_as_app_menu",
                      "set_as_window_menu",
                      "text",
                      "set_text",
                      "is_enabled",
                      "set_enabled",
                      "set_accelerator",
                      "is_checked",
                      "set_checked",
                      "set_icon",
                      "set_as_help_menu",
                      "set_as_window_list_menu"},
                     {});
}

PermissionTable path_table() {
  return group_table("path",
                     {"resolve_folder", "resolve", "normalize", "join", "dirname", "extname",
                      "basename", "is_absolute"},
                     {});
}

PermissionTable resources_table() { return group_table("resources", {"close"}, {}); }

PermissionTable tray_table() {
  return group_table(
      "tray",
      {"new", "get", "remove", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
       "set_icon_as_template", "set_menu_on_left_click", "rect", "set_temp_folder"},
      {});
}

PermissionTable webview_table() {
  // Only list, position, size and print are on by default; creating, closing, navigating and the
  // other listed changes need their allow identifiers granted by name.
  return group_table("webview", {"list", "position", "size", "print"},
                     {"create", "close", "set_position", "set_size", "set_focus", "hide", "show",
                      "set_zoom", "set_background_color", "clear_browsing_data", "reparent",
                      "set_auto_resize", "navigate", "toggle_devtools"});
}

PermissionTable window_table() {
  // toggle_maximize is in the default list while start_dragging is among the others, so a page
  // needs "core:window:allow-start-dragging" to drag the window but not to toggle maximising it.
  return group_table("window",
                     {"list",
                      "scale_factor",
                      "inner_position",
                      "outer_position",
                      "inner_size",
                      "outer_size",
                      "is_fullscreen",
                      "is_minimized",
                      "is_maximized",
                      "is_focused",
                      "is_decorated",
                      "is_resizable",
                      "is_maximizable",
                      "is_minimizable",
                      "is_closable",
                      "is_visible",
                      "is_enabled",
                      "title",
                      "current_monitor",
                      "primary_monitor",
                      "monitor_from_point",
                      "available_monitors",
                      "cursor_position",
                      "theme",
                      "is_always_on_top",
                      "size_constraints",
                      "is_skip_taskbar",
                      "toggle_maximize"},
                     {"create",
                      "center",
                      "request_user_attention",
                      "set_enabled",
                      "set_resizable",
                      "set_maximizable",
                      "set_minimizable",
                      "set_closable",
                      "set_title",
                      "maximize",
                      "unmaximize",
                      "minimize",
                      "unminimize",
                      "show",
                      "hide",
                      "close",
                      "destroy",
                      "set_decorations",
                      "set_shadow",
                      "set_effects",
                      "set_always_on_top",
                      "set_always_on_bottom",
                      "set_visible_on_all_workspaces",
                      "set_content_protected",
                      "set_size",
                      "set_min_size",
                      "set_max_size",
                      "set_size_constraints",
                      "set_position",
                      "set_fullscreen",
                      "set_focus",
                      "set_skip_taskbar",
                      "set_cursor_grab",
                      "set_cursor_visible",
                      "set_cursor_icon",
                      "set_cursor_position",
                      "set_ignore_cursor_events",
                      "start_dragging",
                      "start_resize_dragging",
                      "set_progress_bar",
                      "set_badge_count",
                      "set_overlay_icon",
                      "set_badge_label",
                      "set_icon",
                      "set_title_bar_style",
                      "set_theme",
                      "set_background_color",
                      "set_focusable",
                      "set_opacity",
                      "toggle_fullscreen"});
}

// Five pairs over three commands: asking and confirming are both message dialogs.
PermissionTable dialog_table() {
  PermissionTable table;
  // Three identifiers grant the same key "dialog:message". Since the default set holds
  // allow-message, which already allows that key, allow-ask and allow-confirm add no command to a
  // default grant.
  add_pair(table, "ask", "dialog:message");
  add_pair(table, "confirm", "dialog:message");
  add_pair(table, "message", "dialog:message");
  add_pair(table, "open", "dialog:open");
  add_pair(table, "save", "dialog:save");
  // Unlike group_table, the default set here is written out by hand, so a new pair joins it only
  // if added to this list.
  table.default_set = default_set({"allow-message", "allow-open", "allow-save"});
  return table;
}

PermissionTable notification_table() {
  return group_table(
      "notification",
      {"is_permission_granted", "request_permission", "notify", "register_actions",
       "register_listener", "cancel", "pending", "remove_active", "active", "check_permissions",
       "show", "batch", "list_channels", "delete_channel", "create_channel", "permission_state"},
      {});
}

// Opening a web or mail address and revealing a file are on by default; opening a path is not.
// The default address scope limits opened addresses to these schemes.
PermissionTable opener_table() {
  PermissionTable table;
  add_pair(table, "open-url", "opener:open_url");
  add_pair(table, "open-path", "opener:open_path");
  add_pair(table, "reveal-item-in-folder", "opener:reveal_item_in_folder");
  // allow-default-urls is an entry with no commands at all, only an allow scope of four {"url":
  // pattern} values, so granting it adds scope and no command.
  PermissionEntry scope;
  scope.permission_id = "allow-default-urls";
  scope.allow_scope = std::vector<ScopeValue>{
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  table.permission_entries.emplace(scope.permission_id, std::move(scope));
  table.default_set =
      default_set({"allow-open-url", "allow-reveal-item-in-folder", "allow-default-urls"});
  return table;
}

PermissionTable updater_table() {
  return group_table("updater", {"check", "download", "install", "download_and_install"}, {});
}

PermissionTable window_state_table() {
  // The module name itself has a dash, so keys look like "window-state:save" and the table is
  // filed under "window-state".
  return group_table("window-state", {"save", "restore", "file_name"}, {});
}

}  // namespace

std::vector<std::pair<std::string, PermissionTable>> platform_permission_tables() {
  std::vector<std::pair<std::string, PermissionTable>> tables;
  // Reserves room for exactly the fifteen tables filed below; the order of the emplace_back calls
  // is the order callers receive.
  tables.reserve(15);
  tables.emplace_back("core", core_table());
  // The group tables are filed as "core:<group>", the names the core default set's members spell;
  // filing one under another name would leave that member finding nothing.
  tables.emplace_back("core:app", app_table());
  tables.emplace_back("core:event", event_table());
  tables.emplace_back("core:image", image_table());
  tables.emplace_back("core:menu", menu_table());
  tables.emplace_back("core:path", path_table());
  tables.emplace_back("core:resources", resources_table());
  tables.emplace_back("core:tray", tray_table());
  tables.emplace_back("core:webview", webview_table());
  tables.emplace_back("core:window", window_table());
  tables.emplace_back("dialog", dialog_table());
  tables.emplace_back("notification", notification_table());
  tables.emplace_back("opener", opener_table());
  tables.emplace_back("updater", updater_table());
  tables.emplace_back("window-state", window_state_table());
  return tables;
}

}  // namespace platform
