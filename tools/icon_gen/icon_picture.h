// The application icon's picture: a rounded square with a four-corner gradient and a white flame.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "platform/base/pixel_image.h"

namespace tavik {

// Draws the picture at `size` x `size` pixels (straight RGBA). The same design at every size:
// only the faint outer band is dropped where it would be narrower than a pixel.
platform::PixelImage render_icon(std::uint32_t size);

// Converts between cairo's premultiplied ARGB32 surface and straight RGBA bytes.
platform::PixelImage image_from_surface(cairo_surface_t* surface);
void copy_image_to_surface(const platform::PixelImage& image, cairo_surface_t* surface);

}  // namespace tavik
