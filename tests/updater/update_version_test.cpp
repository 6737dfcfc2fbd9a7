#include "platform/modules/updater/update_version.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

int compare(const char* a, const char* b) {
  const auto va = parse_update_version(a);
  const auto vb = parse_update_version(b);
  EXPECT_TRUE(va && vb) << a << " / " << b;
  return va && vb ? compare_update_versions(*va, *vb) : 0;
}

TEST(UpdateVersion, ParsesOnlyTheWholeGrammar) {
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
    EXPECT_EQ(parse_update_version(c.text).has_value(), c.valid) << c.text;
  }
}

TEST(UpdateVersion, CanonicalTextRoundTrips) {
  for (const char* text : {"0.1.8", "0.1.9-beta.1", "0.1.8+2", "1.2.3-rc.1+sha.5114f85"}) {
    EXPECT_EQ(update_version_text(*parse_update_version(text)), text);
  }
}

TEST(UpdateVersion, UpdateOrder) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  const Case cases[] = {
      {"0.1.8", "0.1.9"},
      {"0.1.9", "0.2.0"},
      {"0.9.9", "1.0.0"},
      {"0.1.8", "0.1.10"},      // numbers, not text
      {"0.1.8-rc.1", "0.1.8"},  // a pre-release is lower than its release
      {"0.1.8", "0.1.9-beta.1"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},       // a shorter list is lower
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},  // digits lower than text
      {"1.0.0-beta.2", "1.0.0-beta.11"},      // numeric identifiers as numbers
      {"1.0.0-rc.1", "1.0.0-rc.1+1"},         // build metadata decides when all else is equal
      {"0.1.8", "0.1.8+2"},                   // empty build metadata is lowest
      {"0.1.8+2", "0.1.8+10"},
      {"0.1.8+10", "0.1.8+a"},
      {"0.1.8+a", "0.1.8+a.1"},
      {"1.0.0+99999999999999999999998", "1.0.0+99999999999999999999999"},  // beyond 64 bits
  };
  for (const auto& c : cases) {
    EXPECT_LT(compare(c.lower, c.higher), 0) << c.lower << " < " << c.higher;
    EXPECT_GT(compare(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
  }
  EXPECT_EQ(compare("0.1.8+007", "0.1.8+7"), 0);
  EXPECT_EQ(compare("1.0.0-rc.1+x", "1.0.0-rc.1+x"), 0);
}

}  // namespace
}  // namespace platform
