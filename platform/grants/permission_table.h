// Permission tables: which commands a permission identifier allows or denies.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A scope value as a table's scope schema describes it (for instance {"url": "https://*"}).
using ScopeValue = nlohmann::json;

// One permission of a table: the commands it allows and the commands it denies.
struct PermissionEntry {
  std::string permission_id;  // the same text as its key in the table
  std::vector<std::string> allow_commands;
  std::vector<std::string> deny_commands;
  std::optional<std::string> entry_description;
  std::optional<std::vector<ScopeValue>> allow_scope;
  std::optional<std::vector<ScopeValue>> deny_scope;
};

// A named group of permissions. A member without ":" names an entry (or set) of the same table; a
// member with ":" is a full identifier looked up from the start.
struct PermissionSet {
  std::string set_id;
  std::string set_description;
  std::vector<std::string> member_ids;
};

struct PermissionTable {
  std::optional<PermissionSet> default_set;
  std::optional<ScopeValue> scope_schema;
  std::map<std::string, PermissionEntry, std::less<>> permission_entries;
  std::map<std::string, PermissionSet, std::less<>> named_sets;
};

// Every table by name. The application's own table is filed under APP_PERMISSION_TABLE_KEY.
using PermissionTables = std::map<std::string, PermissionTable, std::less<>>;

// The key under which the application's own table is filed. Identifiers without ":" are looked up
// there; an identifier that spells this key as its table name finds nothing.
inline constexpr const char* APP_PERMISSION_TABLE_KEY = "__app__";

// Local identifier of a table's default set: "<table>:default".
inline constexpr const char* DEFAULT_SET_ID = "default";

}  // namespace platform
