// One compiled component of a URL pattern (section "component"):
// its normalised pattern string and the matcher built from it once. Fixed text, a lone "*" and
// fixed text followed by "*" match without a regular expression.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/url/pattern_parser.h"
#include "platform/url/pattern_regexp.h"

namespace platform::url {

// Group name and value; no value when the group did not take part in the match.
using PatternGroups = std::vector<std::pair<std::string, std::optional<std::string>>>;

class PatternComponent {
 public:
  // Compiles one component's pattern text; fails on malformed pattern syntax, on fixed text the
  // canonicaliser rejects and on an invalid regular expression.
  [[nodiscard]] static Result<PatternComponent> compile(std::string_view text,
                                                        EncodingCallback encode,
                                                        const PatternOptions& options);

  const std::string& pattern_string() const { return pattern_string_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }
  bool ignore_case() const { return ignore_case_; }
  // True for the pattern "*", which matches every value.
  bool matches_everything() const { return kind_ == Kind::any; }

  // Whether the whole of `input` matches. Compiles nothing; safe from several threads at once.
  bool matches(std::string_view input) const;
  // The groups of a whole-input match, or none when `input` does not match.
  std::optional<PatternGroups> exec(std::string_view input) const;

 private:
  enum class Kind : std::uint8_t { any, exact, prefix_then_any, regexp };

  Kind kind_ = Kind::any;
  bool has_regexp_groups_ = false;
  bool ignore_case_ = false;
  std::string literal_;  // the exact text, or the prefix before "*"
  std::string pattern_string_;
  std::vector<std::string> names_;
  std::vector<int> group_numbers_;
  std::vector<bool> optional_alone_;  // per group: quantified by "?" with no prefix or suffix
  std::optional<PatternRegexp> regexp_;
};

}  // namespace platform::url
