// Reading the directory of a Windows icon file (.ico).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/result.h"

namespace tavik {

// One image of an icon file, as its directory entry records it; `bytes` refers into the file.
struct IcoImage {
  std::uint32_t width = 0;   // 256 where the entry stores 0
  std::uint32_t height = 0;  // 256 where the entry stores 0
  std::uint16_t bit_count = 0;
  std::span<const std::uint8_t> bytes;
};

// Reads the directory of `file` and locates each image; fails on a file that is not an icon file
// or whose entries point outside it.
[[nodiscard]] platform::Result<std::vector<IcoImage>> read_ico_directory(
    std::span<const std::uint8_t> file);

}  // namespace tavik
