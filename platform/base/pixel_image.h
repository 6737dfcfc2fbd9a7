// An RGBA image: the default window icon and the badge dot.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform {

// Width and height in pixels, then 4 bytes (R, G, B, A; straight alpha) per pixel, row by row
// from the top. Compiled-in images refer to their constant bytes in place (`pixels`); images made
// at run time own theirs (`owned`, with `pixels` pointing into it).
struct PixelImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> pixels;
  std::vector<std::uint8_t> owned;

  PixelImage() = default;
  PixelImage(std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> in_place)
      : width(w), height(h), pixels(in_place) {}
  PixelImage(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> bytes)
      : width(w), height(h), owned(std::move(bytes)) {
    pixels = owned;
  }
  PixelImage(const PixelImage& other) { *this = other; }
  PixelImage& operator=(const PixelImage& other) {
    width = other.width;
    height = other.height;
    owned = other.owned;
    pixels = other.owned.empty() ? other.pixels : std::span<const std::uint8_t>(owned);
    return *this;
  }
  PixelImage(PixelImage&& other) noexcept { *this = other; }
  PixelImage& operator=(PixelImage&& other) noexcept { return *this = other; }
};

}  // namespace platform
