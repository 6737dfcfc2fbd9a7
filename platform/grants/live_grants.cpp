/*
 * Holds a granted index and a denied index behind one mutex. The constructor fills both from the
 * compiled-in tables. grant_commands_to_origin parses a document, resolves its permissions into
 * allowed and denied commands, and compiles its patterns outside the lock; it then appends the
 * entries to both indexes under the lock. A check consults the denied index first and refuses on
 * any admitting entry, then returns the granted entries that admit the caller.
 */
#include "platform/grants/live_grants.h"

#include <utility>

#include "platform/grants/grant_check.h"
#include "platform/grants/grant_document.h"
#include "platform/grants/permission_lookup.h"

namespace platform {
namespace {

// The table is taken by value so that each entry can be moved into intern. Commands are visited in
// ascending key order, and within a command the table's entry order is kept.
void fill_index(GrantIndex& index, CommandGrantTable table) {
  for (auto& [command, entries] : table) {
    for (GrantEntry& entry : entries) index.append(command, index.intern(std::move(entry)));
  }
}

Result<std::vector<LabelPattern>> compile_labels(const std::vector<std::string>& texts) {
  std::vector<LabelPattern> patterns;
  patterns.reserve(texts.size());
  // The first text that fails to compile stops the loop, and the error names it.
  for (const std::string& text : texts) {
    Result<LabelPattern> pattern = LabelPattern::compile(text);
    if (!pattern) {
      return Error{"grant document: label pattern \"" + text + "\": " + pattern.error().text,
                   ErrorKind::invalid_input};
    }
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

// The entries one document adds to each of its commands, one per place it covers.
Result<std::vector<GrantEntry>> document_entries(const GrantDocument& document) {
  Result<std::vector<LabelPattern>> windows = compile_labels(document.windows);
  if (!windows) return windows.error();
  Result<std::vector<LabelPattern>> webviews = compile_labels(document.webviews);
  if (!webviews) return webviews.error();

  std::vector<OriginRule> rules;
  // The local entry is listed first, so it joins each command's list before the remote ones.
  if (document.local) rules.emplace_back(LocalOrigin{});
  for (const std::string& text : document.remote_urls) {
    Result<AddressPattern> pattern = AddressPattern::parse(text);
    if (!pattern) {
      return Error{"grant document: address pattern \"" + text + "\": " + pattern.error().text,
                   ErrorKind::invalid_input};
    }
    rules.emplace_back(std::move(*pattern));
  }

  // With "local" false and no remote URLs this list is empty, so the document succeeds yet adds
  // nothing.
  std::vector<GrantEntry> entries;
  entries.reserve(rules.size());
  for (OriginRule& rule : rules) {
    // Each entry gets copies of the same label patterns and no scope. For example, "local" true
    // with two URLs gives three entries.
    entries.push_back(GrantEntry{std::nullopt, *windows, *webviews, std::move(rule)});
  }
  return entries;
}

}  // namespace

LiveGrants::LiveGrants(CommandGrantTable command_grants, CommandGrantTable denied_commands,
                       PermissionTables permission_tables, ParsedAddress local_origin)
    : permission_tables_(std::move(permission_tables)), local_origin_(std::move(local_origin)) {
  fill_index(granted_, std::move(command_grants));
  fill_index(denied_, std::move(denied_commands));
}

GrantDecision LiveGrants::enforce_command_grant(std::string_view command,
                                                std::string_view webview_label,
                                                std::string_view window_label,
                                                const ParsedAddress& caller_address) const {
  // This overload takes locality from the address alone.
  return enforce_command_grant(command, webview_label, window_label, caller_address,
                               is_local_caller(caller_address, local_origin_));
}

GrantDecision LiveGrants::enforce_command_grant(std::string_view command,
                                                std::string_view webview_label,
                                                std::string_view window_label,
                                                const ParsedAddress& caller_address,
                                                bool caller_is_local) const {
  // Attestation and origin must agree: a caller attested local whose origin differs is judged
  // remote.
  const bool local = caller_is_local && is_local_caller(caller_address, local_origin_);
  GrantDecision decision;
  // The lock spans both lookups, so a check sees a concurrent grant either wholly or not at all.
  std::lock_guard lock(mutex_);
  // The count test skips the denied lookup when nothing is denied. A refusal returns admitted
  // false with no entries.
  if (denied_.command_count() != 0 &&
      !denied_.admitting(command, local, caller_address, webview_label, window_label).empty()) {
    return decision;
  }
  decision.entries =
      granted_.admitting(command, local, caller_address, webview_label, window_label);
  decision.admitted = !decision.entries.empty();
  return decision;
}

Result<void> LiveGrants::grant_commands_to_origin(std::string_view document_json) {
  // Everything that can fail happens before the lock: the grants change only when all succeeded.
  Result<GrantDocument> document = parse_grant_document(document_json);
  if (!document) return document.error();
  Result<ResolvedPermissions> resolved =
      resolve_permissions(permission_tables_, document->permissions);
  // Resolver errors are rewrapped with the document prefix and the invalid_input kind.
  if (!resolved) return Error{"grant document: " + resolved.error().text, ErrorKind::invalid_input};
  Result<std::vector<GrantEntry>> entries = document_entries(*document);
  if (!entries) return entries.error();

  std::lock_guard lock(mutex_);
  // The same entries go into both indexes, each interning its own stored copy. The binding copies
  // the pair of pointers.
  for (auto [index, commands] : {std::pair{&granted_, &resolved->allowed_commands},
                                 std::pair{&denied_, &resolved->denied_commands}}) {
    // Skipping an empty set keeps entries that no command references out of the index.
    if (commands->empty()) continue;
    for (const GrantEntry& entry : *entries) {
      // Each entry is interned once and shared by every command of the document. Adding an
      // identical document again adds repeats to each order but no new slots.
      const std::shared_ptr<const StoredEntry> stored = index->intern(entry);
      for (const std::string& command : *commands) index->append(command, stored);
    }
  }
  return {};
}

std::vector<std::shared_ptr<const GrantEntry>> LiveGrants::command_entries(
    std::string_view command) const {
  std::lock_guard lock(mutex_);
  // The returned shared pointers keep the entries alive after the lock is released.
  return granted_.entries(command);
}

std::vector<std::shared_ptr<const GrantEntry>> LiveGrants::denied_entries(
    std::string_view command) const {
  std::lock_guard lock(mutex_);
  return denied_.entries(command);
}

}  // namespace platform
