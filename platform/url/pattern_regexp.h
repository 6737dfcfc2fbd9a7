// Regular expressions of URL patterns: ECMAScript syntax with the "v" flag, as the URL Pattern
// Standard compiles them (section "compile a component"), checked and
// rewritten into the equivalent ICU expression, compiled once and matched against whole
// components.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace platform::url {

// Number of capture groups in an ECMAScript expression; fails on text that is not one.
[[nodiscard]] Result<int> count_capture_groups(std::string_view source);

// The ICU form of an ECMAScript ("v" flag) expression, or why it is not a valid one.
[[nodiscard]] Result<std::string> translate_regexp(std::string_view source);

class PatternRegexp {
 public:
  // Compiles `source` (ECMAScript syntax, no anchors) to match whole inputs.
  [[nodiscard]] static Result<PatternRegexp> compile(std::string_view source, bool ignore_case);

  PatternRegexp(const PatternRegexp& other);
  PatternRegexp& operator=(const PatternRegexp& other);
  PatternRegexp(PatternRegexp&&) noexcept;
  PatternRegexp& operator=(PatternRegexp&&) noexcept;
  ~PatternRegexp();

  // Whether the whole of `input` matches. When `groups` is given it receives the text of capture
  // groups 1…n (none for a group that did not take part), as views into `input`. Safe to call
  // from several threads at once. A match that runs past the engine's work limit counts as none.
  bool matches(std::string_view input,
               std::vector<std::optional<std::string_view>>* groups = nullptr) const;

 private:
  struct Compiled;
  explicit PatternRegexp(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace platform::url
