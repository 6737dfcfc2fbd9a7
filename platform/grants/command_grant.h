// Command grants: for each command key, the windows, web views and page origins that may call it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/url/address_pattern.h"
#include "platform/url/label_pattern.h"

namespace platform {

// The origin rule that admits the platform's own local pages, and only them.
struct LocalOrigin {
  friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};

// Either the local pages, or remote pages whose address the pattern accepts.
using OriginRule = std::variant<LocalOrigin, AddressPattern>;

struct GrantEntry {
  std::optional<std::uint64_t> scope_ref;      // the scope attached to the command, if any
  std::vector<LabelPattern> window_patterns;   // labels of the windows whose pages it admits
  std::vector<LabelPattern> webview_patterns;  // labels of the web views whose pages it admits
  OriginRule origin_rule;
};

// Command key → its entries, in the order they were added; keys in ascending byte order.
using CommandGrantTable = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

}  // namespace platform
