// Decoding a PNG file to straight RGBA bytes.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/pixel_image.h"
#include "platform/base/result.h"

namespace tavik {

// Decodes `png`, which must be 8-bit RGBA (colour type 6), to 4 bytes a pixel exactly as
// stored; any other format is refused rather than converted, so nothing is changed on the way.
[[nodiscard]] platform::Result<platform::PixelImage> decode_rgba_png(
    std::span<const std::uint8_t> png);

}  // namespace tavik
