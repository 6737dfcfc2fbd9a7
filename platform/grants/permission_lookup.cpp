/*
 * Expands permission identifiers into the union of the commands they allow and the commands they
 * deny. An identifier without a colon names an entry or set in the app table; "table:name" names
 * one in another table, split at the last colon. One Resolver carries the output and the sets
 * already expanded across every identifier of a call. resolve_permissions stops at the first
 * unknown identifier, and the error says which set named it.
 */
#include "platform/grants/permission_lookup.h"

#include <utility>

namespace platform {
namespace {

class Resolver {
 public:
  Resolver(const PermissionTables& tables, ResolvedPermissions& out) : tables_(tables), out_(out) {}

  Result<void> resolve(std::string_view identifier, std::string_view named_by) {
    // Splitting at the last colon means "a:b:c" names "c" in table "a:b".
    const auto colon = identifier.rfind(':');
    if (colon == std::string_view::npos) {
      return resolve_local(APP_PERMISSION_TABLE_KEY, identifier, identifier, named_by);
    }
    const std::string_view table = identifier.substr(0, colon);
    // The app table can only be reached without a prefix; naming it explicitly counts as unknown.
    if (table == APP_PERMISSION_TABLE_KEY) return unknown(identifier, named_by);
    return resolve_local(table, identifier.substr(colon + 1), identifier, named_by);
  }

 private:
  Result<void> resolve_local(std::string_view table_name, std::string_view local,
                             std::string_view identifier, std::string_view named_by) {
    const auto table = tables_.find(table_name);
    if (table == tables_.end()) return unknown(identifier, named_by);

    // Permission entries are looked up before sets, so a set with the same name as an entry is
    // never reached.
    if (const auto entry = table->second.permission_entries.find(local);
        entry != table->second.permission_entries.end()) {
      out_.allowed_commands.insert(entry->second.allow_commands.begin(),
                                   entry->second.allow_commands.end());
      out_.denied_commands.insert(entry->second.deny_commands.begin(),
                                  entry->second.deny_commands.end());
      return {};
    }

    const PermissionSet* set = nullptr;
    // When the table has no default set, DEFAULT_SET_ID is looked up among the named sets like any
    // other name.
    if (local == DEFAULT_SET_ID && table->second.default_set) {
      set = &*table->second.default_set;
    } else if (const auto named = table->second.named_sets.find(local);
               named != table->second.named_sets.end()) {
      set = &named->second;
    }
    if (set == nullptr) return unknown(identifier, named_by);

    // The result is a union, so a set met a second time adds nothing; skipping it also ends a
    // set that names itself through its members.
    if (!expanded_.emplace(std::string(table_name), std::string(local)).second) return {};
    for (const std::string& member : set->member_ids) {
      // A member without a colon resolves in the set's own table, not the app table. A prefixed
      // member goes through resolve with all its rules. Either way the set's identifier becomes
      // named_by, so errors can name the set.
      Result<void> done = member.find(':') == std::string::npos
                              ? resolve_local(table_name, member, member, identifier)
                              : resolve(member, identifier);
      // The first failure aborts. The partly filled output is discarded, because
      // resolve_permissions returns only the error.
      if (!done) return done;
    }
    return {};
  }

  static Error unknown(std::string_view identifier, std::string_view named_by) {
    std::string text = "unknown permission \"" + std::string(identifier) + "\"";
    // Top-level identifiers pass themselves as named_by and get no suffix. For example, an unknown
    // member "m" of set "s" reads: unknown permission "m" (a member of "s").
    if (!named_by.empty() && named_by != identifier) {
      text += " (a member of \"" + std::string(named_by) + "\")";
    }
    return Error{std::move(text)};
  }

  const PermissionTables& tables_;
  ResolvedPermissions& out_;
  std::set<std::pair<std::string, std::string>> expanded_;
};

}  // namespace

Result<ResolvedPermissions> resolve_permissions(const PermissionTables& tables,
                                                const std::vector<std::string>& identifiers) {
  ResolvedPermissions resolved;
  Resolver resolver(tables, resolved);
  for (const std::string& identifier : identifiers) {
    Result<void> done = resolver.resolve(identifier, identifier);
    if (!done) return done.error();
  }
  return resolved;
}

}  // namespace platform
