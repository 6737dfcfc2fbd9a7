// The address functions the shell relies on.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "platform/url/address.h"

namespace {

using platform::ParsedAddress;

// Records a test failure on bad input but still returns a default value, so one bad case does not
// stop the rest of the table.
ParsedAddress parse(std::string_view text, const ParsedAddress* base = nullptr) {
  auto parsed = platform::parse_address(text, base);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed ? std::move(parsed.value()) : ParsedAddress();
}

TEST(AddressUnit, PortOrDefault) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> expected;
  };
  // A scheme with no default (sc) gives nullopt until a port is written, and file and data
  // addresses give nullopt.
  const Case cases[] = {
      {"http://a/", 80},
      {"ws://a/", 80},
      {"https://a/", 443},
      {"wss://a/", 443},
      {"ftp://a/", 21},
      {"http://a:80/", 80},  // default dropped
      {"http://a:8080/", 8080},
      {"file:///x", std::nullopt},
      {"sc://a/", std::nullopt},
      {"sc://a:9/", 9},
      {"data:text/plain,x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::address_port_or_default(parse(c.text)), c.expected) << c.text;
  }
  // A default port written out is not kept as an explicit port.
  EXPECT_EQ(parse("http://a:80/").port(), "");
  // Scheme and host are lowercased and the written default port is dropped from href.
  EXPECT_EQ(parse("HTTPS://EXAMPLE.com:443/").href(), "https://example.com/");
}

TEST(AddressUnit, SameOrigin) {
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  };
  // Origins compare scheme, host and port only; an absent host or port differs from a present one,
  // and two absent hosts are equal.
  const Case cases[] = {
      {"https://a.com/x", "https://A.COM:443/y?q#f", true},  // case and default port ignored
      {"https://u:p@a.com/", "https://a.com/", true},        // credentials not compared
      {"http://a.com/", "https://a.com/", false},            // scheme differs
      {"https://a.com:8443/", "https://a.com/", false},      // port differs
      {"https://a.com/", "https://b.com/", false},           // host differs
      {"sc://h/", "sc://h:1/", false},                       // port present and absent
      {"sc:/x", "sc:/y", true},                              // both without host
      {"sc:/x", "sc://h/x", false},                          // host present and absent
      {"file:///a", "file:///b", true},                      // empty host equals empty host
      {"http://[::1]:80/", "http://[0::1]/", true},          // IPv6 serialisation is canonical
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::same_origin(parse(c.a), parse(c.b)), c.expected) << c.a << " vs " << c.b;
    // Each pair is also checked the other way round, since same_origin must be symmetric.
    EXPECT_EQ(platform::same_origin(parse(c.b), parse(c.a)), c.expected) << "symmetry";
  }
}

TEST(AddressUnit, ReplaceAddressPort) {
  struct Case {
    const char* text;
    const char* port;
    bool ok;
    const char* href;
  };
  // A successful replace drops a port equal to the scheme's default and ignores text after the
  // digits; any failure, from range, missing digits or an address that cannot have a port, leaves
  // href unchanged.
  const Case cases[] = {
      {"https://a.com/p", "8443", true, "https://a.com:8443/p"},
      {"https://a.com:8443/p", "443", true, "https://a.com/p"},  // default port dropped
      {"https://a.com:8443/p", "", true, "https://a.com/p"},     // empty removes it
      {"http://a.com/", "8080abc", true, "http://a.com:8080/"},  // trailing text ignored
      {"http://a.com:1/", "65536", false, "http://a.com:1/"},    // out of range: unchanged
      {"http://a.com:1/", "x1", false, "http://a.com:1/"},       // no digits: unchanged
      {"file:///tmp/x", "80", false, "file:///tmp/x"},           // file cannot have a port
      {"mailto:a@b", "25", false, "mailto:a@b"},                 // no host: unchanged
  };
  for (const auto& c : cases) {
    ParsedAddress address = parse(c.text);
    EXPECT_EQ(platform::replace_address_port(address, c.port).ok(), c.ok) << c.text;
    EXPECT_EQ(address.href(), c.href) << c.text << " port " << c.port;
  }
  ParsedAddress numeric = parse("http://h/");
  // The numeric overload sets the port directly, and address_port_or_default then reads it back.
  ASSERT_TRUE(platform::replace_address_port(numeric, std::uint16_t{3000}).ok());
  EXPECT_EQ(numeric.href(), "http://h:3000/");
  EXPECT_EQ(platform::address_port_or_default(numeric), 3000);
}

TEST(AddressUnit, LastSegment) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The last segment is taken from the parsed path, so escapes stay, query and fragment are
  // excluded, dot segments are already gone, and opaque paths give empty.
  const Case cases[] = {
      {"https://a.com/files/report%20final.pdf", "report%20final.pdf"},  // escapes kept
      {"https://a.com/files/report final.pdf?x=1#f", "report%20final.pdf"},
      {"https://a.com/files/", ""},           // path ends in "/"
      {"https://a.com", ""},                  // path "/"
      {"https://a.com/a/../b.txt", "b.txt"},  // dot segments resolved first
      {"data:text/plain,hello", ""},          // opaque path
      {"blob:https://a.com/uuid", ""},        // opaque path
      {"file:///C:/dir/name.txt", "name.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::address_last_segment(parse(c.text)), c.expected) << c.text;
  }
}

TEST(AddressUnit, ErrorTexts) {
  struct Case {
    const char* text;
    platform::AddressFailure failure;
  };
  // Each row names the failure kind that address_failure classifies a bad input as, and that
  // parse_address must report.
  const Case cases[] = {
      {"", platform::AddressFailure::missing_scheme},
      {"example.com", platform::AddressFailure::missing_scheme},
      {"https://", platform::AddressFailure::host_missing},
      {"https://user@/", platform::AddressFailure::invalid_credentials},
      {"https://a.com:99999/", platform::AddressFailure::port_out_of_range},
      {"https://a.com:8o/", platform::AddressFailure::port_invalid},
      {"https://a b/", platform::AddressFailure::domain_invalid_code_point},
      {"sc://a b/", platform::AddressFailure::host_invalid_code_point},
      {"https://1.2.3.256/", platform::AddressFailure::ipv4_invalid},
      {"https://[1:2/", platform::AddressFailure::ipv6_unclosed},
      {"https://[1::2::3]/", platform::AddressFailure::ipv6_invalid},
      {"https://xn--a\xC3\xA9.com/", platform::AddressFailure::domain_to_ascii},
  };
  // Collects each row's text; "" and "example.com" share missing_scheme, so twelve rows give
  // eleven kinds and the set must end with eleven texts.
  std::set<std::string> texts;
  for (const auto& c : cases) {
    EXPECT_EQ(platform::address_failure(c.text), c.failure) << c.text;
    auto parsed = platform::parse_address(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    // Parsing must fail with an error whose text is that of the expected kind, tying parse_address
    // to address_failure.
    EXPECT_EQ(platform::address_error_text(parsed.error()),
              platform::address_error_text(c.failure));
    texts.insert(std::string(platform::address_error_text(c.failure)));
  }
  // Each failure kind has its own text.
  EXPECT_EQ(texts.size(), std::size(cases) - 1);
  auto opaque_base = platform::parse_address("mailto:x");
  ASSERT_TRUE(opaque_base.ok());
  // A relative input against an opaque base such as mailto:x cannot resolve and reports
  // opaque_base, not missing_scheme.
  EXPECT_EQ(platform::address_failure("y", &*opaque_base), platform::AddressFailure::opaque_base);
}

TEST(AddressUnit, HostAndRelative) {
  // address_host keeps IPv6 brackets, gives the ASCII form of a non-ASCII domain, an empty string
  // for a file address's empty host, and nullopt when there is no host at all.
  EXPECT_EQ(platform::address_host(parse("https://[::1]:8/")), "[::1]");
  EXPECT_EQ(platform::address_host(parse("https://\xED\x95\x9C\xEA\xB5\xAD.kr/")),
            "xn--3e0b707e.kr");
  EXPECT_EQ(platform::address_host(parse("mailto:a@b")), std::nullopt);
  EXPECT_EQ(platform::address_host(parse("file:///x")), "");
  const ParsedAddress origin = parse("https://corp.example:8443/");
  // A path-absolute input keeps the base's scheme, host and non-default port.
  EXPECT_EQ(parse("/app", &origin).href(), "https://corp.example:8443/app");
  EXPECT_EQ(origin.origin_text(), "https://corp.example:8443");
  // A default-constructed value is no base, so relative text still fails.
  const ParsedAddress empty;
  EXPECT_EQ(platform::address_failure("/app", &empty), platform::AddressFailure::missing_scheme);
}

TEST(AddressUnit, InvalidUtf8ReadsAsReplacement) {
  // Lone continuation byte, truncated sequence and overlong form each become U+FFFD.
  EXPECT_EQ(parse("https://a.com/\x80x\xE2\x82").pathname(), "/%EF%BF%BDx%EF%BF%BD");
  // The overlong pair gives two replacements, one per byte, each percent-encoded as %EF%BF%BD like
  // those in the path.
  EXPECT_EQ(parse("https://a.com/?\xC0\xAF").search(), "%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(platform::parse_address("https://a\xFF.com/").ok());  // U+FFFD is disallowed
}

}  // namespace
