// fuzz-links: tavik_platform_url
// Arbitrary bytes as an address pattern, a Standard URL pattern and a host: compiling and
// matching must never crash, and a host written through escape_pattern_host must give a pattern
// that accepts its own origin.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url/address_pattern.h"
#include "platform/url/pattern_url.h"

namespace {

const std::vector<platform::ParsedAddress>& sample_addresses() {
  static const std::vector<platform::ParsedAddress> addresses = [] {
    std::vector<platform::ParsedAddress> list;
    for (const char* text :
         {"https://tavik.app/app", "http://127.0.0.1:8899/x?y#z", "https://u:p@[::1]:8443/a/b",
          "data:text/plain,hi", "file:///tmp/a", "foo://bar/baz?q", "https://xn--h78h.com/%20"}) {
      list.push_back(*platform::parse_address(text));
    }
    return list;
  }();
  return addresses;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto pattern = platform::AddressPattern::parse(text)) {
    for (const auto& address : sample_addresses()) (void)pattern->accepts(address);
  }

  if (auto pattern =
          platform::url::UrlPattern::create(text, std::string_view("https://a.example/b"))) {
    for (const auto& address : sample_addresses()) (void)pattern->exec(address);
    (void)pattern->exec(text);
  }

  // The input as a host: whatever the parser makes of it must come back as exactly itself.
  const std::string origin = "https://" + std::string(text) + ":8443";
  if (auto address = platform::parse_address(origin);
      address && address->has_host() && !address->hostname().empty()) {
    const std::string host(address->hostname());
    auto pattern = platform::AddressPattern::parse(
        "https://" + platform::escape_pattern_host(host) + ":" + std::string(address->port()));
    if (!pattern || !pattern->accepts(*address)) std::abort();
  }
  return 0;
}
