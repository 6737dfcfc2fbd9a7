// The rule by which one grant entry admits or refuses a command request.
#pragma once

#include <string_view>

#include "platform/grants/command_grant.h"
#include "platform/url/address.h"

namespace platform {

// True when the caller has the origin of the platform's local pages (scheme, host and port, the
// default port written or not); path, query and fragment do not matter.
bool is_local_caller(const ParsedAddress& caller, const ParsedAddress& local_origin);

// True when the rule matches: a local rule only a local caller, a remote rule only a remote caller
// whose address its pattern accepts.
bool origin_rule_admits(const OriginRule& rule, bool caller_is_local, const ParsedAddress& caller);

// True when the calling web view's label matches one of the entry's web-view patterns, or the
// label of the window that hosts it matches one of its window patterns.
bool labels_admit(const GrantEntry& entry, std::string_view webview_label,
                  std::string_view window_label);

// Both of the above: the entry admits the request.
bool entry_admits(const GrantEntry& entry, bool caller_is_local, const ParsedAddress& caller,
                  std::string_view webview_label, std::string_view window_label);

}  // namespace platform
