// fuzz-links: tavik_platform_url
// Arbitrary bytes as a label pattern: compiling and matching must never crash, and a pattern
// without special characters must match exactly its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/url/label_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first line is the pattern; the rest is a label to match it against.
  const std::size_t split = text.find('\n');
  const std::string_view pattern_text = text.substr(0, split);
  const std::string_view label = split == std::string_view::npos ? "" : text.substr(split + 1);

  auto pattern = platform::LabelPattern::compile(pattern_text);
  if (!pattern) return 0;
  for (std::string_view sample : {std::string_view("main"), std::string_view("preview"),
                                  std::string_view("a/b\\c"), std::string_view(""), label}) {
    (void)pattern->matches(sample);
  }
  if (pattern_text.find_first_of("*?[") == std::string_view::npos &&
      (!pattern->matches(pattern_text) || (label != pattern_text && pattern->matches(label)))) {
    std::abort();
  }
  // A lone "*" or "**" matches any label.
  if ((pattern_text == "*" || pattern_text == "**") && !pattern->matches(label)) std::abort();
  return 0;
}
