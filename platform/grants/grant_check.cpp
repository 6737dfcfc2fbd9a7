/*
 * Decides whether one grant entry admits a request: the caller's origin must satisfy the entry's
 * origin rule, and the web view's or window's label must match one of the entry's patterns.
 */
#include "platform/grants/grant_check.h"

namespace platform {

bool is_local_caller(const ParsedAddress& caller, const ParsedAddress& local_origin) {
  // A caller without a host is never local, whatever same_origin reports.
  return caller.has_host() && same_origin(caller, local_origin);
}

bool origin_rule_admits(const OriginRule& rule, bool caller_is_local, const ParsedAddress& caller) {
  if (std::holds_alternative<LocalOrigin>(rule)) return caller_is_local;
  // A local caller is refused by every remote rule, even one whose pattern would accept its
  // address.
  return !caller_is_local && std::get<AddressPattern>(rule).accepts(caller);
}

bool labels_admit(const GrantEntry& entry, std::string_view webview_label,
                  std::string_view window_label) {
  // Web-view patterns are tried first, and one match of either kind is enough. An entry whose two
  // lists are both empty admits nothing.
  for (const LabelPattern& pattern : entry.webview_patterns) {
    if (pattern.matches(webview_label)) return true;
  }
  for (const LabelPattern& pattern : entry.window_patterns) {
    if (pattern.matches(window_label)) return true;
  }
  return false;
}

bool entry_admits(const GrantEntry& entry, bool caller_is_local, const ParsedAddress& caller,
                  std::string_view webview_label, std::string_view window_label) {
  return origin_rule_admits(entry.origin_rule, caller_is_local, caller) &&
         labels_admit(entry, webview_label, window_label);
}

}  // namespace platform
