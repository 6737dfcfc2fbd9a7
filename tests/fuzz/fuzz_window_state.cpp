// fuzz-links: tavik_platform_window_state
// Any bytes as the window-state file: reading never crashes, and the placements read, written and
// read again are the same placements (the file the program writes is one it reads back whole).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/modules/window_state/window_state.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto placements = platform::parse_window_state(text);
  if (!placements) return 0;
  const std::string written = platform::window_state_text(*placements);
  const auto again = platform::parse_window_state(written);
  fuzz::require(again && *again == *placements, "written placements read back", written);
  return 0;
}
