// The Standard's pattern machinery beyond what the suite's constructor-string entries reach:
// regular-expression syntax of the "v" flag, group numbering, the fast paths.
#include <gtest/gtest.h>

#include "platform/url/canonicalize.h"
#include "platform/url/pattern_component.h"
#include "platform/url/pattern_regexp.h"
#include "platform/url/pattern_url.h"

namespace {

using platform::url::PatternComponent;
using platform::url::PatternRegexp;

struct RegexpCase {
  const char* source;
  const char* input;
  bool matches;
};

// One line per scenario: ECMAScript source, input, whether it matches the whole input.
const RegexpCase REGEXP_CASES[] = {
    {"[[a-z]--a]", "z", true},          // set difference
    {"[[a-z]--a]", "a", false},         //
    {"[\\d&&[0-1]]", "0", true},        // set intersection
    {"[\\d&&[0-1]]", "3", false},       //
    {"\\d+", "٣", false},               // \d is ASCII digits only
    {"\\w+", "é", false},               // \w is ASCII word characters only
    {".", "\n", false},                 // "." stops at line terminators
    {".", "한", true},                  // one code point, not one byte
    {"a$", "a\n", false},               // "$" is the end of input only
    {"[^]", "x", true},                 // the empty negated class is any character
    {"[]", "x", false},                 // the empty class is none
    {"\\u{1F6B2}", "🚲", true},          // code point escape
    {"\\ud83d\\udeb2", "🚲", true},      // surrogate pair escape
    {"(a)\\1", "aa", true},             // back reference
    {"(?<x>a)\\k<x>", "aa", true},      // named back reference
    {"\\bab\\b", "ab", true},           //
    {"a{2,3}", "aaa", true},            //
    {"a{2,3}", "aaaa", false},          //
    {"a{0000000002}", "aa", true},      // leading zeros in a count
    {"a{0,99999999999}", "aaa", true},  // a count beyond the engine's own limit
    {"\\p{Lu}", "Ä", true},             // property escape
    {"(?<=a)b|ab", "ab", true},         // lookbehind
};

TEST(PatternRegexp, FollowsEcmaScriptVFlag) {
  for (const RegexpCase& c : REGEXP_CASES) {
    auto regexp = PatternRegexp::compile(c.source, false);
    ASSERT_TRUE(regexp) << c.source << ": " << regexp.error().text;
    EXPECT_EQ(regexp->matches(c.input), c.matches) << c.source << " vs " << c.input;
  }
}

// The work budget grows with the input, so a plain expression still matches a very long value,
// while a runaway backtracking one gives up as no match instead of hanging.
TEST(PatternRegexp, WorkBudgetFollowsInputLength) {
  const std::string long_value(300000, 'a');
  auto plain = PatternRegexp::compile("([a-z]*)(b?)", false);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->matches(long_value));
  auto runaway = PatternRegexp::compile("((?:a*)*)*b", false);
  ASSERT_TRUE(runaway);
  EXPECT_FALSE(runaway->matches(std::string(40, 'a')));
}

TEST(PatternRegexp, RejectsWhatEcmaScriptRejects) {
  const char* const invalid[] = {
      "\\H",                         // unknown escape
      "\\m",                         //
      "(?R)",                        // recursion
      "(?>a)",                       // atomic group
      "a**",                         // nothing to repeat
      "a{",                          // lone brace
      "]",                           // lone bracket
      "\\2(a)",                      // reference to a missing group
      "[(]",                         // class syntax character unescaped under "v"
      "[a&&&b]",                     // reserved double punctuator
      "(?<a>x)(?<a>y)",              // duplicate name
      "[z-a]",                       // reversed range
      "a{3,2}",                      // counts out of order
      "a{99999999999,10000000000}",  // out of order beyond 64 bits
  };
  for (const char* source : invalid) EXPECT_FALSE(PatternRegexp::compile(source, false)) << source;
}

// Groups inside a part's own expression do not shift the numbering of later parts.
TEST(PatternComponent, NestedCapturesKeepGroupNames) {
  auto component =
      PatternComponent::compile("/(a(?<inner>b)?)/:rest", platform::url::canonicalize_pathname,
                                platform::url::pathname_pattern_options());
  ASSERT_TRUE(component) << component.error().text;
  auto groups = component->exec("/ab/tail");
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0].first, "0");
  EXPECT_EQ((*groups)[0].second, "ab");
  EXPECT_EQ((*groups)[1].first, "rest");
  EXPECT_EQ((*groups)[1].second, "tail");
}

// A group quantified by "?" alone that would match nothing is left out, as ECMAScript leaves out
// an empty iteration; with a prefix it takes part and may be empty.
TEST(PatternComponent, EmptyOptionalGroupIsLeftOut) {
  const auto options = platform::url::pathname_pattern_options();
  auto alone = PatternComponent::compile("*{}**?", platform::url::canonicalize_pathname, options);
  ASSERT_TRUE(alone) << alone.error().text;
  auto groups = alone->exec("foobar");
  ASSERT_TRUE(groups && groups->size() == 2u);
  EXPECT_EQ((*groups)[0].second, "foobar");
  EXPECT_EQ((*groups)[1].second, std::nullopt);

  auto prefixed = PatternComponent::compile("/a/*?", platform::url::canonicalize_pathname, options);
  ASSERT_TRUE(prefixed) << prefixed.error().text;
  groups = prefixed->exec("/a/");
  ASSERT_TRUE(groups && groups->size() == 1u);
  EXPECT_EQ((*groups)[0].second, "");
}

// The fast paths give the same answers and groups as the regular expression would.
TEST(PatternComponent, FastPathsMatchLikeTheExpression) {
  const struct {
    const char* pattern;
    const char* input;
    bool matches;
    const char* group;  // value of group "0", or nullptr for no groups
  } cases[] = {
      {"*", "", true, ""},
      {"*", "/any/thing", true, "/any/thing"},
      {"/app", "/app", true, nullptr},
      {"/app", "/apps", false, nullptr},
      {"/app/*", "/app/x/y", true, "x/y"},
      {"/app/*", "/app", false, nullptr},
      {"/*", "/", true, ""},
  };
  for (const auto& c : cases) {
    for (bool ignore_case : {false, true}) {
      auto options = platform::url::pathname_pattern_options();
      options.ignore_case = ignore_case;  // ignoring case takes the expression path
      auto component =
          PatternComponent::compile(c.pattern, platform::url::canonicalize_pathname, options);
      ASSERT_TRUE(component) << c.pattern;
      EXPECT_EQ(component->matches(c.input), c.matches) << c.pattern << " vs " << c.input;
      auto groups = component->exec(c.input);
      ASSERT_EQ(groups.has_value(), c.matches) << c.pattern << " vs " << c.input;
      if (groups && c.group) {
        ASSERT_EQ(groups->size(), 1u);
        EXPECT_EQ((*groups)[0].second, c.group) << c.pattern << " vs " << c.input;
      }
      if (groups && !c.group) {
        EXPECT_TRUE(groups->empty());
      }
    }
  }
}

TEST(UrlPattern, IgnoreCaseAppliesToPathQueryAndFragmentOnly) {
  auto pattern = platform::url::UrlPattern::create("https://example.com/Foo?Bar#Baz", std::nullopt,
                                                   {.ignore_case = true});
  ASSERT_TRUE(pattern) << pattern.error().text;
  EXPECT_TRUE(pattern->exec("https://example.com/fOO?bAR#bAZ"));
  EXPECT_FALSE(pattern->exec("https://example.org/foo?bar#baz"));
}

}  // namespace
