/*
 * Parses and prints semantic versions. The parser works from the right: it takes the build
 * metadata after the first '+', then the pre-release after the first '-' in what remains, then
 * splits the core at its first two dots into three numbers. Any failure returns an invalid_input
 * error quoting the whole text, and semantic_version_text joins the parts back in the same order.
 */
#include "platform/base/semantic_version.h"

#include <limits>

namespace platform {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// A numeric part: digits only, no leading zero unless it is "0", and within 64 bits.
bool parse_number(std::string_view text, std::uint64_t& out) {
  // Rejects "", "01" and any non-digit up front, while "0" alone passes.
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The test runs before multiplying: value * 10 + digit overflows exactly when value exceeds
    // (max - digit) / 10, so 18446744073709551615 parses and 18446744073709551616 fails.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty part catches an empty text and a leading, trailing or doubled dot, so "1.0.0-" and
    // "1.0.0-rc..1" both fail.
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    // Only all-digit parts count as numeric, so "01" fails in a pre-release, while "0a", and "01"
    // in build metadata, pass.
    if (numeric_without_leading_zero && all_digits(part) && part.size() > 1 && part[0] == '0') {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto invalid = [&] {
    return make_error(ErrorKind::invalid_input,
                      "not a semantic version: \"" + std::string(text) + "\"");
  };
  SemanticVersion version;
  std::string_view rest = text;

  // Splitting at '+' first means a '-' in the build metadata is not read as a pre-release:
  // "1.0.0+a-b" gives build a-b and no pre-release.
  const std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    if (!valid_identifiers(build, false)) return invalid();
    version.build_metadata = std::string(build);
    rest = rest.substr(0, plus);
  }
  // For "1.2.3-rc.1+x", rest is "1.2.3-rc.1" at this point, giving pre-release rc.1 and core
  // 1.2.3.
  const std::size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    const std::string_view pre = rest.substr(dash + 1);
    if (!valid_identifiers(pre, true)) return invalid();
    version.pre_release = std::string(pre);
    rest = rest.substr(0, dash);
  }

  const std::size_t first = rest.find('.');
  if (first == std::string_view::npos) return invalid();
  const std::size_t second = rest.find('.', first + 1);
  if (second == std::string_view::npos) return invalid();
  if (!parse_number(rest.substr(0, first), version.major) ||
      !parse_number(rest.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(rest.substr(second + 1), version.patch)) {
    return invalid();
  }
  return version;
}

std::string semantic_version_text(const SemanticVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  // Empty strings stand for absent parts, as the parser stores them, so parsing this text gives
  // the same version back.
  if (!version.pre_release.empty()) text += "-" + version.pre_release;
  if (!version.build_metadata.empty()) text += "+" + version.build_metadata;
  return text;
}

}  // namespace platform
