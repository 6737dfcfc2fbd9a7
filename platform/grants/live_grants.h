// The platform's live command grants: the check every page command request passes before any
// handler runs, and the grants added at run time.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/grants/command_grant.h"
#include "platform/grants/grant_index.h"
#include "platform/grants/permission_table.h"
#include "platform/url/address.h"

namespace platform {

// The answer to one command request.
struct GrantDecision {
  bool admitted = false;
  // When admitted: the entries that admit the caller (identical entries once), in the order in
  // which they joined the command's list. Their scope references give the command its scopes.
  std::vector<std::shared_ptr<const GrantEntry>> entries;
};

class LiveGrants {
 public:
  // Starts from the compiled-in grants. `permission_tables` resolve the grants added later;
  // `local_origin` is the address of the platform's local pages (only its origin counts).
  LiveGrants(CommandGrantTable command_grants, CommandGrantTable denied_commands,
             PermissionTables permission_tables, ParsedAddress local_origin);

  LiveGrants(const LiveGrants&) = delete;
  LiveGrants& operator=(const LiveGrants&) = delete;

  // Decides one page command request, from any thread. The command key is compared byte for byte;
  // the caller address is the page's origin or its full address. Refused when an entry of
  // `denied_commands` admits the caller, or when no entry of the command admits it.
  GrantDecision enforce_command_grant(std::string_view command, std::string_view webview_label,
                                      std::string_view window_label,
                                      const ParsedAddress& caller_address) const;
  // The same with the caller's locality given by whoever attests the caller: a caller that has the
  // local origin but is not attested local (a network document on that origin) is judged as a
  // remote caller.
  GrantDecision enforce_command_grant(std::string_view command, std::string_view webview_label,
                                      std::string_view window_label,
                                      const ParsedAddress& caller_address,
                                      bool caller_is_local) const;

  // Adds the grant of one JSON grant document (see parse_grant_document), from any thread: for
  // every command its permissions allow, one entry for the local pages (unless "local" is false)
  // and one per remote pattern, for its windows and web views; denied commands likewise. Adds and
  // never replaces. On any error (malformed document, unknown permission, a pattern that does not
  // compile) nothing is added and the error says why. In force when it returns.
  [[nodiscard]] Result<void> grant_commands_to_origin(std::string_view document_json);

  // Every entry of the command in the order added, repeats included (for inspection and tests).
  std::vector<std::shared_ptr<const GrantEntry>> command_entries(std::string_view command) const;
  std::vector<std::shared_ptr<const GrantEntry>> denied_entries(std::string_view command) const;

 private:
  const PermissionTables permission_tables_;
  const ParsedAddress local_origin_;
  mutable std::mutex mutex_;
  GrantIndex granted_;  // guarded by mutex_
  GrantIndex denied_;   // guarded by mutex_
};

}  // namespace platform
