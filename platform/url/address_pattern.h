// Page-address patterns of the command grants: a URL Pattern Standard constructor string
// (section "constructor string parsing") read with the grants' own
// defaults, so that a pattern written as an origin stands for every page of that origin.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/url/address.h"
#include "platform/url/pattern_component.h"
#include "platform/url/pattern_init.h"

namespace platform {

class AddressPattern {
 public:
  // Reads `text` as a constructor string and compiles it case-sensitively. Unlike the Standard's
  // own defaults, a query or fragment that is absent or empty, and a path that is absent, empty
  // or "/", match anything; a host given without a port fixes the port to none (the scheme's
  // default). Fails when the text has no scheme or does not compile.
  [[nodiscard]] static Result<AddressPattern> parse(std::string_view text);

  // Whether every component of `address` matches its component pattern as a whole. Compiles
  // nothing and allocates nothing for the usual forms (fixed text, "*"); safe from any thread.
  bool accepts(const ParsedAddress& address) const;

  const std::string& source() const { return source_; }
  // The normalised pattern strings of the eight components: equal keys accept the same addresses.
  const std::string& compiled_key() const { return key_; }
  const url::PatternComponent& component(url::UrlComponent c) const {
    return components_[static_cast<std::size_t>(c)];
  }

  friend bool operator==(const AddressPattern& a, const AddressPattern& b) {
    return a.key_ == b.key_;
  }

 private:
  AddressPattern() = default;
  std::string source_;
  std::string key_;
  std::array<url::PatternComponent, url::URL_COMPONENT_COUNT> components_;
};

// `host` as ParsedAddress::hostname() writes it ("example.com", "10.20.30.40", "[::1]"), written
// as pattern text that stands for exactly that host: every character that pattern syntax reads
// specially gets a "\" before it. The characters a parsed host can never hold ("/", "?", "#",
// "@") cannot be made literal this way and are left as they are.
std::string escape_pattern_host(std::string_view host);

}  // namespace platform
