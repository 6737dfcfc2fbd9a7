// The URL Pattern canonicalisers: what each component becomes, and what each rejects.
#include <gtest/gtest.h>

#include "platform/url/canonicalize.h"

namespace {

using namespace platform::url;

// Each row pairs one canonicaliser with an input and either the text it should give or nullptr
// when it should fail, so one loop checks every component.
struct Case {
  platform::Result<std::string> (*canonicalize)(std::string_view);
  const char* input;
  const char* expected;  // nullptr: rejected
};

TEST(Canonicalize, Components) {
  // The rows cover case folding, percent-encoding with each component's own set, IDNA and IPv4
  // parsing of hostnames, and dot-segment removal; the pathname rows show that relative input gets
  // no leading slash.
  const Case cases[] = {
      {canonicalize_protocol, "HTTPS", "https"},
      {canonicalize_protocol, "web+demo", "web+demo"},
      {canonicalize_protocol, "ht tp", nullptr},  // space ends the scheme
      {canonicalize_protocol, "1http", nullptr},  // must start with a letter
      {canonicalize_protocol, "", ""},
      {canonicalize_username, "us er:@", "us%20er%3A%40"},  // userinfo set
      {canonicalize_password, "p/w", "p%2Fw"},
      {canonicalize_hostname, "EXAMPLE.com", "example.com"},
      {canonicalize_hostname, "caf\xC3\xA9.com", "xn--caf-dma.com"},
      {canonicalize_hostname, "example.com:8080", nullptr},  // ":" invalidates the value
      {canonicalize_hostname, "bad%hostname", nullptr},
      {canonicalize_hostname, "0x7f.1", "127.0.0.1"},
      {canonicalize_hostname, "example.com/path", "example.com"},  // stops at the path
      {canonicalize_ipv6_hostname, "[::AB]", "[::ab]"},
      {canonicalize_ipv6_hostname, "[::xy]", nullptr},
      {canonicalize_pathname, "/a/./b/../c d", "/a/c%20d"},
      {canonicalize_pathname, "x/./y", "x/y"},  // no leading slash added
      {canonicalize_pathname, "a?b#c", "a%3Fb%23c"},
      {canonicalize_opaque_pathname, "var x = 1;", "var x = 1;"},
      {canonicalize_opaque_pathname, "a\x01", "a%01"},
      {canonicalize_search, "q=a b&x='1'", "q=a%20b&x='1'"},  // not the special-query set
      {canonicalize_search, "a#b", "a%23b"},
      {canonicalize_hash, "a b`", "a%20b%60"},
      {canonicalize_hash, "a#b", "a#b"},
  };
  for (const auto& c : cases) {
    auto result = c.canonicalize(c.input);
    if (c.expected == nullptr) {
      // On an unexpected success the message shows the text that was produced.
      EXPECT_FALSE(result.ok()) << c.input << " gave " << (result ? *result : "");
    } else {
      // ASSERT ends the test at the first unexpected rejection, before *result is read from a
      // failed result.
      ASSERT_TRUE(result.ok()) << c.input << ": " << result.error().text;
      EXPECT_EQ(*result, c.expected) << c.input;
    }
  }
}

TEST(Canonicalize, Port) {
  struct PortCase {
    const char* port;
    // nullopt gives no protocol, so no port is dropped as a default; a protocol drops only its own
    // default, so "80" empties for http but stays for https.
    std::optional<std::string_view> protocol;
    const char* expected;
  };
  // Leading zeros go ("0080" gives "80"), digits followed by other text keep just the digits, and
  // a value above the port range or with no leading digit is rejected.
  const PortCase cases[] = {
      {"8080", std::nullopt, "8080"},
      {"80", "http", ""},  // the protocol's default port
      {"80", "https", "80"},
      {"443", "wss", ""},
      {"80 ", "http", ""},  // text after the digits is ignored
      {"0080", std::nullopt, "80"},
      {"100000", "http", nullptr},  // out of range
      {"x", std::nullopt, nullptr},
      {"", "http", ""},
  };
  for (const auto& c : cases) {
    auto result = canonicalize_port(c.port, c.protocol);
    if (c.expected == nullptr) {
      EXPECT_FALSE(result.ok()) << c.port;
    } else {
      ASSERT_TRUE(result.ok()) << c.port << ": " << result.error().text;
      EXPECT_EQ(*result, c.expected) << c.port;
    }
  }
}

}  // namespace
