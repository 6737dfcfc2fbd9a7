// Wildcard patterns over window and web-view labels: "?" one character, "*" any run, "**" any
// run of whole components separated by "/" or "\", "[…]" and "[!…]" one character in or outside
// a set (with ranges such as "a-z"); every other character stands for itself, letter case
// included, and the pattern covers the whole label.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace platform {

class LabelPattern {
 public:
  // Fails on three or more "*" in a row, a "**" that is not a whole component, an unclosed "["
  // and an empty or reversed set.
  [[nodiscard]] static Result<LabelPattern> compile(std::string_view text);

  // A text without special characters is one string compare. Safe from any thread.
  bool matches(std::string_view label) const;

  const std::string& source() const { return source_; }

  friend bool operator==(const LabelPattern& a, const LabelPattern& b) {
    return a.source_ == b.source_;
  }

  enum class StepKind : std::uint8_t {
    literal,        // `text` exactly
    any_one,        // "?"
    any_run,        // "*", or a "**" that is the whole pattern
    set,            // "[…]" / "[!…]"
    leading_tree,   // "**/" at the start: no components, or any run ending in a separator
    middle_tree,    // "/**/": a separator, then no components or any run ending in one
    trailing_tree,  // "/**" at the end: a separator, then anything
  };
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Step {
    StepKind kind = StepKind::literal;
    std::string text;
    bool negated = false;
    std::vector<Range> ranges;
  };

 private:
  LabelPattern() = default;
  std::string source_;
  bool plain_ = true;
  std::vector<Step> steps_;
};

}  // namespace platform
