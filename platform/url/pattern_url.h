// A whole URL pattern as the URL Pattern Standard defines it
// (section "urlpattern class"): eight compiled components, built from a
// constructor string or a dictionary, matched against an address.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/url/address.h"
#include "platform/url/pattern_component.h"
#include "platform/url/pattern_init.h"

namespace platform::url {

struct UrlPatternOptions {
  bool ignore_case = false;
};

struct ComponentResult {
  std::string input;
  PatternGroups groups;
};

struct UrlPatternResult {
  std::array<ComponentResult, URL_COMPONENT_COUNT> components;
};

class UrlPattern {
 public:
  // From a constructor string, resolved against `base_url` when given; a text without a scheme
  // needs a base.
  [[nodiscard]] static Result<UrlPattern> create(std::string_view input,
                                                 std::optional<std::string_view> base_url,
                                                 const UrlPatternOptions& options = {});
  // From component texts; absent components become "*".
  [[nodiscard]] static Result<UrlPattern> create(const PatternInit& init,
                                                 const UrlPatternOptions& options = {});

  const PatternComponent& component(UrlComponent c) const {
    return components_[static_cast<std::size_t>(c)];
  }
  bool has_regexp_groups() const;

  // Whether every component matches the whole of the address's component.
  bool test(const ParsedAddress& address) const;
  std::optional<UrlPatternResult> exec(const ParsedAddress& address) const;
  // An address text (resolved against `base_url` when given); none when it does not parse or
  // does not match.
  std::optional<UrlPatternResult> exec(std::string_view input,
                                       std::optional<std::string_view> base_url = {}) const;
  // Component values of an address given as a dictionary; none when they do not canonicalise or
  // do not match.
  std::optional<UrlPatternResult> exec(const PatternInit& input) const;
  std::optional<UrlPatternResult> exec(
      const std::array<std::string, URL_COMPONENT_COUNT>& values) const;

 private:
  UrlPattern() = default;
  std::array<PatternComponent, URL_COMPONENT_COUNT> components_;
};

// Whether `text`, a hostname pattern, stands for a bracketed IPv6 address.
bool is_ipv6_hostname_pattern(std::string_view text);

// Compiles the eight components of processed component texts (each present).
[[nodiscard]] Result<std::array<PatternComponent, URL_COMPONENT_COUNT>> compile_components(
    const PatternInit& processed, const UrlPatternOptions& options);

}  // namespace platform::url
