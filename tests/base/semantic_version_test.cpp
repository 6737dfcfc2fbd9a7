// Parsing semantic versions by the grammar of Semantic Versioning 2.0.0.
#include "platform/base/semantic_version.h"

#include <gtest/gtest.h>

namespace {

using platform::SemanticVersion;

TEST(SemanticVersionTest, ParsesValidVersions) {
  struct Case {
    const char* text;
    SemanticVersion expected;
  };
  const Case cases[] = {
      {"0.1.8", {0, 1, 8, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+build.007", {1, 0, 0, "", "build.007"}},  // build identifiers may lead with 0
      {"1.0.0-rc.1+exp.sha.5114f85", {1, 0, 0, "rc.1", "exp.sha.5114f85"}},
      {"1.0.0-a+b-c", {1, 0, 0, "a", "b-c"}},  // "-" after "+" belongs to the build
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}},
  };
  for (const Case& c : cases) {
    const auto parsed = platform::parse_semantic_version(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(SemanticVersionTest, RejectsEverythingElse) {
  const char* cases[] = {
      "",         "0.1",       "0.1.8.0",   "v0.1.8", " 0.1.8", "0.1.8 ",
      "01.1.8",   "0.01.8",    "0.1.08",    "0.1.8-", "0.1.8+", "0.1.8-a..b",
      "0.1.8-01", "0.1.8-a_b", "0.1.8+a+b", "a.b.c",  "0.-1.8", "18446744073709551616.0.0",
      "0..8",
  };
  for (const char* text : cases) {
    const auto parsed = platform::parse_semantic_version(text);
    ASSERT_FALSE(parsed) << '"' << text << '"';
    EXPECT_EQ(parsed.error().kind, platform::ErrorKind::invalid_input) << '"' << text << '"';
  }
}

TEST(SemanticVersionTest, ParsesOnlyTheWholeGrammar) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"0.1.8", true},
      {"1.0.0-alpha.1+build.007", true},  // leading zeros are allowed in build metadata
      {"1.0.0-x-y.z--", true},
      {"0.1", false},         // two parts
      {"1.0.0.0", false},     // four parts
      {"01.0.0", false},      // leading zero in a number
      {"1.0.0-01", false},    // leading zero in a numeric pre-release identifier
      {"1.0.0-", false},      // empty pre-release
      {"1.0.0+", false},      // empty build metadata
      {"1.0.0-a..b", false},  // empty identifier
      {"1.0.0-a_b", false},   // character outside [0-9A-Za-z-]
      {"v1.0.0", false},      // the "v" is the manifest reader's to drop
      {" 1.0.0", false},
      {"18446744073709551615.0.0", true},
      {"18446744073709551616.0.0", false},  // over 64 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::parse_semantic_version(c.text).ok(), c.valid) << c.text;
  }
}

TEST(SemanticVersionTest, CanonicalTextRoundTrips) {
  for (const char* text : {"0.1.8", "0.1.9-beta.1", "0.1.8+2", "1.2.3-rc.1+sha.5114f85"}) {
    EXPECT_EQ(platform::semantic_version_text(*platform::parse_semantic_version(text)), text);
  }
}

}  // namespace
