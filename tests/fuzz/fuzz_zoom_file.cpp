// fuzz-links: tavik_shell
// Any bytes as the file "zoom": reading never crashes, and a number read back from the text the
// program writes for it is the same number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/zoom.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto factor = tavik::parse_zoom_text(text);
  if (!factor) return 0;
  fuzz::require(std::isfinite(*factor), "a read factor is finite", text);
  const std::string written = tavik::zoom_text(*factor);
  const auto again = tavik::parse_zoom_text(written);
  fuzz::require(again && *again == *factor, "the written factor reads back", written);
  fuzz::require(tavik::zoom_text(*again) == written, "writing is stable", written);
  return 0;
}
