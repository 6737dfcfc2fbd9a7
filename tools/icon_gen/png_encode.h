// PNG encoding of the icon images: 8-bit RGBA, not interlaced, only IHDR, IDAT and IEND.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/pixel_image.h"
#include "platform/base/result.h"

namespace tavik {

// Encodes `image` as a complete PNG file. No colour-space, text or time chunk is written, so the
// bytes depend on nothing but the pixels.
[[nodiscard]] platform::Result<std::vector<std::uint8_t>> encode_png(
    const platform::PixelImage& image);

}  // namespace tavik
