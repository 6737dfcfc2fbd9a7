// The origin of the platform's local pages: plain http on the platform's reserved local host name,
// "<product>.localhost", where <product> is the descriptor's product name in lower case (letters,
// digits and "-" kept; "app" when nothing is left). The backend serves the asset table there and
// reports local addresses in this canonical form; the grant check counts exactly this origin as
// local.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/url/address.h"

namespace platform {

struct AppDescriptor;

// "<product>.localhost" for the given product name.
std::string local_host_name(const std::optional<std::string>& product_name);

// "http://<product>.localhost/" as a parsed address.
ParsedAddress local_page_origin(const AppDescriptor& descriptor);

// True when `address` has the local-page origin (scheme http, that host, port 80 written or not).
bool is_local_page_address(const AppDescriptor& descriptor, const ParsedAddress& address);

}  // namespace platform
