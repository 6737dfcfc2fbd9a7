#include "platform/url/label_pattern.h"

#include <gtest/gtest.h>

namespace {

using platform::LabelPattern;

struct MatchCase {
  const char* pattern;
  const char* label;
  bool matches;
};

// One line per scenario: pattern, label, whether it matches.
const MatchCase MATCH_CASES[] = {
    // Plain labels are exact, whole and case-sensitive.
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "MAIN", false},
    {"main", "main2", false},
    {"main", "mainx", false},
    {"main", "mai", false},
    {"main", "", false},
    {"preview", "preview", true},
    {"", "", true},
    // "?" is exactly one character, a multi-byte one included.
    {"win?", "win1", true},
    {"win?", "win", false},
    {"win?", "win12", false},
    {"win?", "win한", true},
    // "*" is any run, empty included, and crosses separators.
    {"main*", "main", true},
    {"main*", "main-2", true},
    {"*view", "preview", true},
    {"*view", "previews", false},
    {"a*b*c", "axxbyyc", true},
    {"a*b*c", "axxbyy", false},
    {"a*", "a/b", true},
    {"*", "", true},
    // Sets, ranges and negated sets stand for one character.
    {"win[123]", "win2", true},
    {"win[123]", "win4", false},
    {"win[0-9]", "win7", true},
    {"win[0-9]", "wina", false},
    {"win[!0-9]", "wina", true},
    {"win[!0-9]", "win5", false},
    {"[]]", "]", true},
    {"[a-]", "-", true},
    {"[M]ain", "Main", true},
    {"[M]ain", "main", false},
    // "**" spans whole components separated by "/" or "\".
    {"**", "a/b/c", true},
    {"**", "", true},
    {"**/x", "x", true},
    {"**/x", "a/b/x", true},
    {"**/x", "a\\b\\x", true},
    {"**/x", "ax", false},
    {"a/**/b", "a/b", true},
    {"a/**/b", "a/x/y/b", true},
    {"a/**/b", "a\\x\\b", true},
    {"a/**/b", "ab", false},
    {"a/**/b", "a/xb", false},
    {"a/**", "a/", true},
    {"a/**", "a/x/y", true},
    {"a/**", "a", false},
    {"a/**", "ab", false},
    {"a/**/**/b", "a/b", true},
    {"a/**/**/b", "a/x/y/b", true},
};

TEST(LabelPattern, MatchesWholeLabel) {
  for (const MatchCase& c : MATCH_CASES) {
    auto pattern = LabelPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error().text;
    EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
    EXPECT_EQ(pattern->source(), c.pattern);
  }
}

TEST(LabelPattern, RejectsMalformedText) {
  const char* const invalid[] = {
      "***",     // three stars in a row
      "a****",   // more than three
      "a**",     // "**" not a whole component
      "**a",     //
      "a/**b",   //
      "a**/b",   //
      "win[12",  // unclosed set
      "[",       //
      "[!",      //
      "[]",      // "]" right after "[" is a member, so the set is unclosed
      "[z-a]",   // reversed range
  };
  for (const char* text : invalid) {
    EXPECT_FALSE(LabelPattern::compile(text)) << text;
  }
}

}  // namespace
