#include "platform/modules/updater/update_version.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

int compare(const char* a, const char* b) {
  const auto va = parse_semantic_version(a);
  const auto vb = parse_semantic_version(b);
  EXPECT_TRUE(va && vb) << a << " / " << b;
  return va && vb ? compare_update_versions(*va, *vb) : 0;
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
