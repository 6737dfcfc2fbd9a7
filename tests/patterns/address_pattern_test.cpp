#include "platform/url/address_pattern.h"

#include <gtest/gtest.h>

namespace {

using platform::AddressPattern;
using platform::escape_pattern_host;
using platform::parse_address;

struct AcceptCase {
  const char* pattern;
  const char* address;
  bool accepts;
};

bool accepts(const AddressPattern& pattern, const char* text) {
  auto address = parse_address(text);
  EXPECT_TRUE(address) << text;
  return address && pattern.accepts(*address);
}

// One line per scenario: pattern text, address, whether the pattern accepts it.
const AcceptCase ACCEPT_CASES[] = {
    // The cloud host: https only, that host exactly, the default port written or not, anything
    // after the host.
    {"https://tavik.app", "https://tavik.app/app", true},
    {"https://tavik.app", "https://TAVIK.APP/app", true},
    {"https://tavik.app", "https://tavik.app:443/app", true},
    {"https://tavik.app", "https://tavik.app", true},
    {"https://tavik.app", "https://user:pw@tavik.app/a/b?q=1#frag", true},
    {"https://tavik.app", "http://tavik.app/app", false},
    {"https://tavik.app", "https://tavik.app:8443/app", false},
    {"https://tavik.app", "https://www.tavik.app/app", false},
    {"https://tavik.app", "https://evil.tavik.app/app", false},
    {"https://tavik.app", "https://tavik.app.evil.example/app", false},
    {"https://tavik.app", "https://xtavik.app/app", false},
    {"https://tavik.app", "wss://tavik.app/app", false},
    {"https://www.tavik.app", "https://www.tavik.app/", true},
    {"https://www.tavik.app", "https://tavik.app/", false},
    // The loopback development origin: plain http, 127.0.0.1, port 8899 only.
    {"http://127.0.0.1:8899", "http://127.0.0.1:8899/", true},
    {"http://127.0.0.1:8899", "http://127.0.0.1:8899/any/path?q#f", true},
    {"http://127.0.0.1:8899", "http://localhost:8899/", false},
    {"http://127.0.0.1:8899", "http://127.0.0.1:8898/", false},
    {"http://127.0.0.1:8899", "http://127.0.0.1/", false},
    {"http://127.0.0.1:8899", "https://127.0.0.1:8899/", false},
    {"http://127.0.0.1:8899", "http://127.0.0.2:8899/", false},
    // A company-server grant's two forms stand for the same one origin.
    {"https://10.20.30.40:8443/*", "https://10.20.30.40:8443/app?x#y", true},
    {"https://10.20.30.40:8443/*", "https://10.20.30.40:8444/app", false},
    {"https://10.20.30.40:8443/*", "https://10.20.30.40/app", false},
    {"https://10.20.30.40:8443", "https://10.20.30.40:8443/app", true},
    {"http://intra.example", "http://intra.example:80/", true},
    {"http://intra.example", "http://intra.example:8080/", false},
    // The grants' defaults where the Standard would be stricter: an empty or "/" path, and an
    // empty query or fragment, match anything.
    {"https://example.com/", "https://example.com/deep/page", true},
    {"https://example.com/?", "https://example.com/x?a=1", true},
    {"https://example.com/#", "https://example.com/x#part", true},
    // A path that is given is matched exactly, and letter case counts outside scheme and host.
    {"https://example.com/app", "https://example.com/app", true},
    {"https://example.com/app", "https://example.com/App", false},
    {"https://example.com/app", "https://example.com/app/x", false},
    {"https://example.com/app/*", "https://example.com/app/x", true},
    {"https://example.com/app?q", "https://example.com/app?Q", false},
    // Patterns beyond fixed text still work.
    {"https://*.example.com", "https://a.example.com/", true},
    {"https://*.example.com", "https://example.com/", false},
    {"https://example.com:*", "https://example.com:9000/", true},
    {"http{s}?://example.com", "http://example.com/", true},
};

TEST(AddressPattern, AcceptsExactlyTheCoveredAddresses) {
  for (const AcceptCase& c : ACCEPT_CASES) {
    auto pattern = AddressPattern::parse(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error().text;
    EXPECT_EQ(accepts(*pattern, c.address), c.accepts) << c.pattern << " vs " << c.address;
    EXPECT_EQ(pattern->source(), c.pattern);
  }
}

TEST(AddressPattern, RejectsMalformedText) {
  const char* const invalid[] = {
      "tavik.app",            // no scheme
      "/app",                 // no scheme
      "",                     //
      "https://a{.com",       // unclosed group
      "https://(a.com",       // unclosed regular expression
      "https://a.com/(\\H)",  // not an ECMAScript expression
      "http://[::1]:8080",    // unescaped IPv6 colons read as group names
      "https://a b.com",      // not a host
  };
  for (const char* text : invalid) {
    EXPECT_FALSE(AddressPattern::parse(text)) << text;
  }
}

TEST(AddressPattern, EqualPatternsShareKey) {
  auto key = [](const char* text) { return AddressPattern::parse(text)->compiled_key(); };
  EXPECT_EQ(key("https://tavik.app"), key("https://tavik.app/"));
  EXPECT_EQ(key("https://tavik.app"), key("https://tavik.app:443"));
  EXPECT_EQ(key("https://tavik.app"), key("https://TAVIK.app"));
  EXPECT_NE(key("https://tavik.app"), key("https://www.tavik.app"));
  EXPECT_NE(key("https://tavik.app"), key("http://tavik.app"));
  EXPECT_NE(key("https://tavik.app/*"), key("https://tavik.app/x*"));
  EXPECT_TRUE(*AddressPattern::parse("https://a.com/") == *AddressPattern::parse("https://a.com"));
}

TEST(EscapePatternHost, WritesSyntaxLiterally) {
  const struct {
    const char* host;
    const char* escaped;
  } cases[] = {
      {"example.com", "example.com"}, {"10.20.30.40", "10.20.30.40"},
      {"[::1]", "\\[\\:\\:1\\]"},     {"[2001:db8::ab:1]", "\\[2001\\:db8\\:\\:ab\\:1\\]"},
      {"a*b+c", "a\\*b\\+c"},         {"(x){y}", "\\(x\\)\\{y\\}"},
      {"a\\b?c", "a\\\\b\\?c"},       {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_pattern_host(c.host), c.escaped) << c.host;
}

// A grant written from an escaped host stands for exactly that origin, whatever the host holds.
TEST(EscapePatternHost, GrantCoversExactlyThatOrigin) {
  const struct {
    const char* host;
    const char* other;  // a host the pattern would cover if the syntax were read
  } cases[] = {
      {"[::1]", "[::2]"},
      {"[2001:db8::ab:1]", "[2001:db8::ab:2]"},
      {"[::ffff:a00:1]", "[::ffff:a00:2]"},
      {"10.20.30.40", "10.20.30.41"},
      {"intra.example", "intrax.example"},
      {"a*b.example", "axyzb.example"},
      {"x+.example", "xxx.example"},
      {"(y).example", "y.example"},
      {"{z}.example", "z.example"},
      {"xn--h78h.com", "xn--h78i.com"},
  };
  for (const auto& c : cases) {
    for (const char* tail : {":8443", ":8443/*"}) {
      const std::string text = "https://" + escape_pattern_host(c.host) + tail;
      auto pattern = AddressPattern::parse(text);
      ASSERT_TRUE(pattern) << text << ": " << pattern.error().text;
      const std::string same = std::string("https://") + c.host + ":8443";
      EXPECT_TRUE(accepts(*pattern, (same + "/app?x#y").c_str())) << text;
      EXPECT_FALSE(accepts(*pattern, (std::string("https://") + c.host + "/app").c_str())) << text;
      EXPECT_FALSE(accepts(*pattern, (std::string("http://") + c.host + ":8443/").c_str())) << text;
      EXPECT_FALSE(accepts(*pattern, (std::string("https://") + c.other + ":8443/").c_str()))
          << text;
    }
  }
}

}  // namespace
