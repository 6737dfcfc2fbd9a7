// The window icon: the application's default icon, or that icon with a badge image composited
// into its lower right corner (this system's form of a taskbar overlay). UI thread.
#pragma once

#include "platform/base/pixel_image.h"
#include "platform/base/result.h"
#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {

void apply_plain_icon(ViewRecord& record, const PixelImage& icon);
[[nodiscard]] Result<void> apply_badged_icon(ViewRecord& record, const PixelImage& icon,
                                             const PixelImage& badge);

}  // namespace platform::gtk
