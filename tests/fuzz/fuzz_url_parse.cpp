// fuzz-links: tavik_platform_url
// Any bytes: parsing never crashes, and a parsed address's text parses back to the same text
// (the URL Standard's idempotence), with and without a base, and after each setter.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/url/address.h"
#include "platform/url/canonicalize.h"

namespace {

// Aborts when the address's href fails to parse again or parses to different text, so the fuzzer
// keeps the input. A failed re-parse is printed as "<failure>", whose nine characters match the
// fixed width passed for it.
void check_round_trip(const platform::ParsedAddress& address, const char* what) {
  auto again = platform::parse_address(address.href());
  if (!again || again->href() != address.href()) {
    std::fprintf(stderr, "%s: \"%.*s\" re-parses to \"%.*s\"\n", what,
                 static_cast<int>(address.href().size()), address.href().data(),
                 again ? static_cast<int>(again->href().size()) : 9,
                 again ? again->href().data() : "<failure>");
    std::abort();
  }
}

using Setter = void (*)(platform::ParsedAddress&, std::string_view);
// There are nine setters, and the input's first byte modulo nine picks one, so every setter can be
// reached.
constexpr Setter SETTERS[] = {
    platform::set_address_protocol, platform::set_address_username, platform::set_address_password,
    platform::set_address_host,     platform::set_address_hostname, platform::set_address_port,
    platform::set_address_pathname, platform::set_address_search,   platform::set_address_hash,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  auto parsed = platform::parse_address(input);
  if (parsed) {
    check_round_trip(*parsed, "no base");
    (void)parsed->origin_text();
    (void)platform::address_last_segment(*parsed);
  }

  // Each base is parsed once per process and then reused; the value() calls below assume each of
  // these fixed texts parses.
  static const auto web_base = platform::parse_address("https://u:p@example.com:8080/a/b?q#f");
  static const auto file_base = platform::parse_address("file:///C:/dir/file");
  static const auto opaque_base = platform::parse_address("sc:opaque?q");
  for (const auto* base : {&web_base, &file_base, &opaque_base}) {
    auto relative = platform::parse_address(input, &base->value());
    if (relative) check_round_trip(*relative, "with base");
  }

  // Setters: the first byte picks the setter and the address it changes, the rest is the value.
  if (size > 0) {
    // Bit 0x20 overrides this choice with the opaque base. For example, a first byte of 0x25 edits
    // a copy of the opaque base and, as 37 % 9 is 1, calls the username setter.
    const auto* base = (data[0] & 0x10) ? &file_base : &web_base;
    platform::ParsedAddress address = (data[0] & 0x20) ? opaque_base.value() : base->value();
    // The value leaves out the selector byte. The setter returns nothing, so whatever it did to
    // the copy must still round-trip.
    SETTERS[data[0] % std::size(SETTERS)](address, input.substr(1));
    check_round_trip(address, "after setter");
    (void)platform::replace_address_port(address, input.substr(1));
  }

  namespace url = platform::url;
  (void)url::canonicalize_protocol(input);
  (void)url::canonicalize_username(input);
  (void)url::canonicalize_hostname(input);
  (void)url::canonicalize_ipv6_hostname(input);
  (void)url::canonicalize_port(input, std::string_view("http"));
  (void)url::canonicalize_pathname(input);
  (void)url::canonicalize_opaque_pathname(input);
  (void)url::canonicalize_search(input);
  (void)url::canonicalize_hash(input);
  // libFuzzer expects 0 from this entry point.
  return 0;
}
