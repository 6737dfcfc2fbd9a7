// The live entries of every command, indexed so that a check tests only the entries that can
// admit the caller. Not thread-safe: LiveGrants guards it with its lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/grants/command_grant.h"
#include "platform/url/address.h"

namespace platform {

// One stored entry, shared by every command list and every grant that holds an identical entry.
struct StoredEntry {
  // How a check finds the entry: a local rule; a remote pattern that stands for exactly one http
  // or https origin (any user, password, path, query and fragment), found by that origin; any
  // other remote pattern, tested one by one.
  enum class Reach : std::uint8_t { local, exact_origin, other_remote };

  GrantEntry entry;
  Reach reach = Reach::local;
  std::string scheme;  // exact_origin: the origin's scheme, host and explicit port ("" if none)
  std::string host;
  std::string port;
};

class GrantIndex {
 public:
  using Entry = std::shared_ptr<const GrantEntry>;

  // Returns the stored entry identical to `entry` (same scope, label patterns and origin rule),
  // storing it first when there is none yet.
  std::shared_ptr<const StoredEntry> intern(GrantEntry entry);

  // Appends a stored entry to a command's list, creating the list when the command has none.
  void append(std::string_view command, const std::shared_ptr<const StoredEntry>& stored);

  // The distinct entries of the command that admit the caller, in the order in which each first
  // joined the command's list; empty when none does or the command has no list.
  std::vector<Entry> admitting(std::string_view command, bool caller_is_local,
                               const ParsedAddress& caller, std::string_view webview_label,
                               std::string_view window_label) const;

  // Every entry of the command's list in the order added, repeats included.
  std::vector<Entry> entries(std::string_view command) const;

  std::size_t command_count() const { return commands_.size(); }

 private:
  struct OriginSlots {
    std::string scheme;
    std::string port;
    std::vector<std::uint32_t> slots;
  };
  struct CommandList {
    std::vector<std::uint32_t> order;  // slot of every entry in the order added
    std::vector<std::shared_ptr<const StoredEntry>> distinct;  // by slot
    std::vector<Entry> as_entry;                               // by slot, the same entries
    std::unordered_map<const StoredEntry*, std::uint32_t> slot_of;
    std::vector<std::uint32_t> local_slots;
    std::vector<std::uint32_t> other_remote_slots;
    std::map<std::string, std::vector<OriginSlots>, std::less<>> by_host;
  };

  std::unordered_map<std::string, std::shared_ptr<const StoredEntry>> interned_;
  std::map<std::string, CommandList, std::less<>> commands_;
};

}  // namespace platform
