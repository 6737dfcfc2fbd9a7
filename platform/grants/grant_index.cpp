/*
 * Stores each distinct grant entry once and indexes it per command, so that a check looks only at
 * entries able to admit the caller. intern deduplicates entries by a text key built from their
 * scope, pattern sources and origin rule, and classify sorts each new entry as local, exact-origin
 * or other remote. append gives each distinct entry a slot in a command's list, records every
 * append in order, and files the slot in the fitting bucket. admitting gathers candidate slots
 * from the buckets, filters them by label and returns them in slot order; entries replays the full
 * order.
 */
#include "platform/grants/grant_index.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/grants/grant_check.h"

namespace platform {
namespace {

void append_text(std::string& key, char tag, std::string_view text) {
  key += tag;
  // The length prefix keeps fields apart even when a source text contains tag characters. For
  // example, the window pattern "ab" adds "w2:ab".
  key += std::to_string(text.size());
  key += ':';
  key += text;
}

// Two entries with the same key behave the same: patterns compile deterministically from their
// source texts.
std::string content_key(const GrantEntry& entry) {
  std::string key;
  // For example, scope 7 adds "s1:7".
  if (entry.scope_ref) append_text(key, 's', std::to_string(*entry.scope_ref));
  for (const LabelPattern& pattern : entry.window_patterns) append_text(key, 'w', pattern.source());
  for (const LabelPattern& pattern : entry.webview_patterns)
    append_text(key, 'v', pattern.source());
  if (const auto* pattern = std::get_if<AddressPattern>(&entry.origin_rule)) {
    append_text(key, 'r', pattern->source());
  } else {
    // A local rule has no text, so only its tag marks it.
    key += 'l';
  }
  return key;
}

bool is_plain_host_char(char c) {
  // Only lowercase letters, digits, dots and dashes count; a host with any other character stays
  // other_remote.
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Recognises the pattern texts "<scheme>://<host>[:<port>]" and the same followed by "/*", with
// scheme http or https and host and port written exactly as the address parser writes them. Such
// a pattern accepts an address exactly when scheme, host and port are equal: no pattern syntax
// is in it, the user name, password, query and fragment are left free, and every http and https
// path begins with "/". Anything else is tested entry by entry.
void classify(StoredEntry& stored) {
  const auto* pattern = std::get_if<AddressPattern>(&stored.entry.origin_rule);
  if (pattern == nullptr) {
    stored.reach = StoredEntry::Reach::local;
    return;
  }
  // This is set before any early return, so every failed test below leaves the entry as
  // other_remote.
  stored.reach = StoredEntry::Reach::other_remote;

  std::string_view text = pattern->source();
  if (text.ends_with("/*")) text.remove_suffix(2);
  const auto separator = text.find("://");
  if (separator == std::string_view::npos) return;
  const std::string_view scheme = text.substr(0, separator);
  if (scheme != "http" && scheme != "https") return;
  std::string_view authority = text.substr(separator + 3);
  std::string_view port;
  if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    port = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
    if (port.empty() ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return;
    }
  }
  if (authority.empty() || !std::all_of(authority.begin(), authority.end(), is_plain_host_char)) {
    return;
  }

  // The text must parse back to the same scheme, host and port, so a text the parser would write
  // differently stays other_remote. The pattern must also accept its own origin.
  Result<ParsedAddress> origin = parse_address(text);
  if (!origin || origin->scheme() != scheme || origin->hostname() != authority ||
      origin->port() != port || !pattern->accepts(*origin)) {
    return;
  }
  stored.reach = StoredEntry::Reach::exact_origin;
  // The views point into the pattern's source and are copied into owned strings.
  stored.scheme = scheme;
  stored.host = authority;
  stored.port = port;
}

}  // namespace

std::shared_ptr<const StoredEntry> GrantIndex::intern(GrantEntry entry) {
  std::string key = content_key(entry);
  // On a hit the moved-in entry is dropped and the existing stored entry is shared.
  if (const auto found = interned_.find(key); found != interned_.end()) return found->second;
  auto stored = std::make_shared<StoredEntry>();
  stored->entry = std::move(entry);
  // classify runs once for each distinct entry, not once for each append.
  classify(*stored);
  std::shared_ptr<const StoredEntry> shared = std::move(stored);
  interned_.emplace(std::move(key), shared);
  return shared;
}

void GrantIndex::append(std::string_view command,
                        const std::shared_ptr<const StoredEntry>& stored) {
  auto list = commands_.find(command);
  if (list == commands_.end()) list = commands_.emplace(std::string(command), CommandList{}).first;
  CommandList& grants = list->second;

  // A new entry's slot is the count of distinct entries so far, and emplace leaves an existing
  // mapping untouched, so a repeat reuses its first slot. For example, appending A, B, A gives
  // order 0,1,0 and distinct [A, B].
  const auto [known, added] =
      grants.slot_of.emplace(stored.get(), static_cast<std::uint32_t>(grants.distinct.size()));
  const std::uint32_t slot = known->second;
  grants.order.push_back(slot);
  // Each slot enters the buckets only once.
  if (!added) return;

  grants.distinct.push_back(stored);
  // This uses the aliasing shared_ptr constructor: it points at the GrantEntry while sharing
  // ownership of the whole StoredEntry.
  grants.as_entry.emplace_back(stored, &stored->entry);
  switch (stored->reach) {
    case StoredEntry::Reach::local:
      grants.local_slots.push_back(slot);
      break;
    case StoredEntry::Reach::other_remote:
      grants.other_remote_slots.push_back(slot);
      break;
    case StoredEntry::Reach::exact_origin: {
      auto host = grants.by_host.find(stored->host);
      if (host == grants.by_host.end())
        host = grants.by_host.emplace(stored->host, std::vector<OriginSlots>{}).first;
      // Origins that share a host are searched linearly; http and https on one host get separate
      // OriginSlots.
      auto origin = std::find_if(host->second.begin(), host->second.end(), [&](const auto& o) {
        return o.scheme == stored->scheme && o.port == stored->port;
      });
      if (origin == host->second.end()) {
        host->second.push_back(OriginSlots{stored->scheme, stored->port, {}});
        origin = std::prev(host->second.end());
      }
      origin->slots.push_back(slot);
      break;
    }
  }
}

std::vector<GrantIndex::Entry> GrantIndex::admitting(std::string_view command, bool caller_is_local,
                                                     const ParsedAddress& caller,
                                                     std::string_view webview_label,
                                                     std::string_view window_label) const {
  std::vector<Entry> result;
  const auto list = commands_.find(command);
  if (list == commands_.end()) return result;
  const CommandList& grants = list->second;

  // Slots are numbered in order of first appearance; a handful at most admit one caller.
  std::vector<std::uint32_t> slots;
  const auto take = [&](std::uint32_t slot) {
    if (labels_admit(grants.distinct[slot]->entry, webview_label, window_label)) {
      slots.push_back(slot);
    }
  };
  // Local callers look only at local slots, and remote callers never do, which matches
  // origin_rule_admits.
  if (caller_is_local) {
    for (const std::uint32_t slot : grants.local_slots) take(slot);
  } else {
    // Exact-origin slots need no pattern test, because classify proved that equal scheme, host and
    // port are enough.
    if (const auto host = grants.by_host.find(caller.hostname()); host != grants.by_host.end()) {
      for (const OriginSlots& origin : host->second) {
        if (origin.scheme != caller.scheme() || origin.port != caller.port()) continue;
        for (const std::uint32_t slot : origin.slots) take(slot);
      }
    }
    // These patterns are tested one by one against the full caller address.
    for (const std::uint32_t slot : grants.other_remote_slots) {
      if (std::get<AddressPattern>(grants.distinct[slot]->entry.origin_rule).accepts(caller)) {
        take(slot);
      }
    }
  }
  if (slots.empty()) return result;
  // Each slot lies in exactly one bucket, so sorting yields first-appearance order without
  // duplicates. For example, slot 3 from by_host and slot 1 from other_remote come out as 1, 3.
  std::sort(slots.begin(), slots.end());
  result.reserve(slots.size());
  for (const std::uint32_t slot : slots) result.push_back(grants.as_entry[slot]);
  return result;
}

std::vector<GrantIndex::Entry> GrantIndex::entries(std::string_view command) const {
  std::vector<Entry> result;
  const auto list = commands_.find(command);
  if (list == commands_.end()) return result;
  result.reserve(list->second.order.size());
  // Repeats in order map back to the same shared entry.
  for (const std::uint32_t slot : list->second.order) result.push_back(list->second.as_entry[slot]);
  return result;
}

}  // namespace platform
