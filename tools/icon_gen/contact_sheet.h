// A contact sheet of the rendered sizes, for a developer to look at the picture.
#pragma once

#include <span>
#include <string>

#include "platform/base/pixel_image.h"
#include "platform/base/result.h"

namespace tavik {

// Writes one PNG showing every image at its own size on a light and a dark background, and
// enlarged without smoothing so single pixels can be judged.
[[nodiscard]] platform::Result<void> write_contact_sheet(
    std::span<const platform::PixelImage> images, const std::string& path);

}  // namespace tavik
