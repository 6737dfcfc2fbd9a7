// The icon container files: a Windows icon file and an Apple icon file, both holding PNG images.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tavik {

// One PNG image of `size` x `size` pixels.
struct IconImage {
  std::uint32_t size = 0;
  std::vector<std::uint8_t> png;
};

// A Windows icon file (ICONDIR, one 16-byte entry per image, then the images) with the images in
// the given order, each stored as PNG; a 256-pixel image records 0 as its width and height.
std::vector<std::uint8_t> build_ico(std::span<const IconImage> images);

// One element of an Apple icon file: its four-letter type and the PNG it holds.
struct IcnsElement {
  std::array<char, 4> type;
  const IconImage* image = nullptr;
};

// An Apple icon file: the "icns" header, then one element per image (type, big-endian length
// including the 8-byte element header, PNG bytes).
std::vector<std::uint8_t> build_icns(std::span<const IcnsElement> elements);

}  // namespace tavik
