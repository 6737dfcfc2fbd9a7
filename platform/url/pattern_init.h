// The dictionary form of a URL pattern or of an address to match, and the Standard's
// "process a URLPatternInit" (section "process a urlpatterninit").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform::url {

enum class UrlComponent : std::uint8_t {
  protocol,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
};
inline constexpr std::size_t URL_COMPONENT_COUNT = 8;
inline constexpr std::array<std::string_view, URL_COMPONENT_COUNT> URL_COMPONENT_NAMES = {
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

struct PatternInit {
  std::array<std::optional<std::string>, URL_COMPONENT_COUNT> components;
  std::optional<std::string> base_url;

  std::optional<std::string>& operator[](UrlComponent c) {
    return components[static_cast<std::size_t>(c)];
  }
  const std::optional<std::string>& operator[](UrlComponent c) const {
    return components[static_cast<std::size_t>(c)];
  }
};

// "pattern" keeps component texts as pattern syntax; "url" canonicalises them as address parts.
enum class InitType : std::uint8_t { pattern, url };

// Fills components from the base address and the given ones, as the Standard's algorithm does;
// `result` holds the values to start from. Fails on an unparsable base address or, for "url",
// on a component the URL parser rejects.
[[nodiscard]] Result<PatternInit> process_pattern_init(const PatternInit& init, InitType type,
                                                       PatternInit result = {});

bool is_special_scheme(std::string_view scheme);
// "" when the scheme has no default port.
std::string_view default_port_of(std::string_view scheme);

}  // namespace platform::url
