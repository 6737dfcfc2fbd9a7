// What the fuzz targets share: an invariant that fails prints what broke and aborts, so libFuzzer
// keeps the input; and inputs made of several parts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fuzz {

// Separates the parts of an input that carries several texts (seeds are written with it).
inline constexpr std::string_view PART_SEPARATOR = "\n---\n";

inline void require(bool holds, const char* what, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s: \"%.*s\"\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// The first `count - 1` parts up to each separator, then the rest; missing parts are empty.
inline std::vector<std::string_view> split_parts(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const std::size_t end = input.find(PART_SEPARATOR);
    if (end == std::string_view::npos) break;
    parts.push_back(input.substr(0, end));
    input.remove_prefix(end + PART_SEPARATOR.size());
  }
  parts.push_back(input);
  parts.resize(count);
  return parts;
}

}  // namespace fuzz
