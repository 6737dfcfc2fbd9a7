/*
 * Turns the program's RGBA pixel images into pixbufs and sets them as the window's icon, either
 * unchanged or with a second image scaled into the icon's lower right corner. to_pixbuf copies the
 * pixels into its own bytes, so the pixbuf stays valid once the image is gone.
 */
#include "platform/gtk/window_icon.h"

#include <algorithm>

namespace platform::gtk {
namespace {

// A pixbuf owning a copy of the image's straight-alpha RGBA bytes; null for an empty image.
GObjectPtr<GdkPixbuf> to_pixbuf(const PixelImage& image) {
  // Widened before multiplying; rows are width × 4 bytes with no padding, so a 32×32 image needs
  // 4096 bytes.
  const std::size_t size = std::size_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.pixels.size() < size) return nullptr;
  GBytesPtr bytes(g_bytes_new(image.pixels.data(), size));
  return adopt_object(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width * 4)));
}

}  // namespace

void apply_plain_icon(ViewRecord& record, const PixelImage& icon) {
  GObjectPtr<GdkPixbuf> pixbuf = to_pixbuf(icon);
  gtk_window_set_icon(record.window, pixbuf.get());
}

Result<void> apply_badged_icon(ViewRecord& record, const PixelImage& icon,
                               const PixelImage& badge) {
  GObjectPtr<GdkPixbuf> base = to_pixbuf(icon);
  GObjectPtr<GdkPixbuf> dot = to_pixbuf(badge);
  if (!base || !dot) return Error{"the icon or the badge image is empty"};
  GObjectPtr<GdkPixbuf> composed = adopt_object(gdk_pixbuf_copy(base.get()));
  const int width = gdk_pixbuf_get_width(composed.get());
  const int height = gdk_pixbuf_get_height(composed.get());
  // The badge takes the lower right corner: a little under half the icon's side.
  const int side = std::max(1, std::min(width, height) * 7 / 16);
  // Any badge size is scaled to fill the square: a 64-pixel badge on a side of 21 scales by 21/64.
  const double scale_x = static_cast<double>(side) / gdk_pixbuf_get_width(dot.get());
  const double scale_y = static_cast<double>(side) / gdk_pixbuf_get_height(dot.get());
  // The offsets match the destination corner so the scaled badge starts there; 255 keeps the
  // badge's own alpha.
  gdk_pixbuf_composite(dot.get(), composed.get(), width - side, height - side, side, side,
                       width - side, height - side, scale_x, scale_y, GDK_INTERP_BILINEAR, 255);
  gtk_window_set_icon(record.window, composed.get());
  return {};
}

}  // namespace platform::gtk
