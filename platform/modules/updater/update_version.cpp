#include "platform/modules/updater/update_version.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digit-only identifiers compare as numbers of any length, below every other identifier;
// the rest compare as ASCII text.
int compare_identifier(std::string_view a, std::string_view b) {
  const bool a_number = is_digits(a);
  const bool b_number = is_digits(b);
  if (a_number && b_number) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (a_number != b_number) return a_number ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order == 0 ? 0 : 1);
}

// Compares dot-separated identifier lists one identifier at a time; an empty text is the empty
// list, and a shorter list is lower when all its identifiers are equal.
int compare_identifier_lists(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    const std::size_t a_dot = a.find('.');
    const std::size_t b_dot = b.find('.');
    if (const int order = compare_identifier(a.substr(0, a_dot), b.substr(0, b_dot)); order != 0) {
      return order;
    }
    a = a_dot == std::string_view::npos ? std::string_view{} : a.substr(a_dot + 1);
    b = b_dot == std::string_view::npos ? std::string_view{} : b.substr(b_dot + 1);
  }
  if (a.empty() == b.empty()) return 0;
  return a.empty() ? -1 : 1;
}

int compare_numbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a == b ? 0 : 1); }

}  // namespace

int compare_update_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (int order = compare_numbers(a.major, b.major); order != 0) return order;
  if (int order = compare_numbers(a.minor, b.minor); order != 0) return order;
  if (int order = compare_numbers(a.patch, b.patch); order != 0) return order;
  // A version with a pre-release is lower than the same version without one.
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  if (int order = compare_identifier_lists(a.pre_release, b.pre_release); order != 0) {
    return order;
  }
  // Empty build metadata is the lowest; an empty list already compares below any other.
  return compare_identifier_lists(a.build_metadata, b.build_metadata);
}

}  // namespace platform
