// The URL Pattern Standard's pattern parser and its two serialisations: the regular expression a
// component matches with, and the normalised pattern string
// (section "parsing patterns").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace platform::url {

enum class PartType : std::uint8_t { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier : std::uint8_t { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type = PartType::fixed_text;
  PartModifier modifier = PartModifier::none;
  std::string value;  // fixed text, or the regexp of a regexp part
  std::string name;   // group name; numbered groups are "0", "1", …
  std::string prefix;
  std::string suffix;
};

// Delimiter and prefix are one code point each (UTF-8), or "" for none.
struct PatternOptions {
  std::string delimiter;
  std::string prefix;
  bool ignore_case = false;
};

PatternOptions default_pattern_options();
PatternOptions hostname_pattern_options();
PatternOptions pathname_pattern_options();

// A component's canonicaliser: turns fixed text into the form the URL parser writes.
using EncodingCallback = Result<std::string> (*)(std::string_view);

// Parses one component's pattern text (valid UTF-8) into parts; fails on malformed syntax, a
// duplicate group name or fixed text the canonicaliser rejects.
[[nodiscard]] Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                                             const PatternOptions& options,
                                                             EncodingCallback encode);

inline constexpr std::string_view FULL_WILDCARD_REGEXP = ".*";
std::string segment_wildcard_regexp(const PatternOptions& options);

// The regular expression (ECMAScript syntax, whole-input) for `parts`, without the "^" and "$"
// anchors, and for each part with a group its name and the number of its capture group.
struct GeneratedRegexp {
  std::string source;
  std::vector<std::string> names;
  std::vector<int> group_numbers;
};
[[nodiscard]] Result<GeneratedRegexp> generate_regexp(const std::vector<Part>& parts,
                                                      const PatternOptions& options);

// The normalised pattern text of `parts`, as the Standard's component getters give it.
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

// `text` with a "\" before each character that pattern syntax would read specially.
std::string escape_pattern_string(std::string_view text);
// `text` with a "\" before each regular-expression syntax character.
std::string escape_regexp_string(std::string_view text);

std::string_view modifier_text(PartModifier modifier);

}  // namespace platform::url
