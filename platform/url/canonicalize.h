// Component canonicalisers of the URL Pattern Standard
// (section "canon encoding callbacks"): each runs the URL parser on a
// dummy address, with the matching state override, and returns the component as it wrote it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform::url {

// Each returns the canonical text, "" for "", or an Error when the URL parser rejects the value.
[[nodiscard]] Result<std::string> canonicalize_protocol(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_username(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_password(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_hostname(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
// `protocol`, when given, decides the default port that canonicalises to "".
[[nodiscard]] Result<std::string> canonicalize_port(std::string_view port,
                                                    std::optional<std::string_view> protocol);
[[nodiscard]] Result<std::string> canonicalize_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_opaque_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_search(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace platform::url
