/*
 * Lays each image out in its own 272-pixel column of one ARGB32 cairo surface. The upper row shows
 * the image at its own size, halved above 128 pixels, over a light band and a dark band; the lower
 * row shows it enlarged with nearest-neighbour filtering. The sheet is then written as a PNG.
 */
#include "tools/icon_gen/contact_sheet.h"

#include "tools/icon_gen/cairo_handles.h"
#include "tools/icon_gen/icon_picture.h"

namespace tavik {
namespace {

// A 256-pixel image plus an 8-pixel margin on each side fills exactly 272.
constexpr int CELL = 272;
// The row is split into two 140-pixel bands, light above and dark below; an image of up to 128
// pixels plus the margin fits in one band.
constexpr int SMALL_ROW = 280;
constexpr int MARGIN = 8;

}  // namespace

platform::Result<void> write_contact_sheet(std::span<const platform::PixelImage> images,
                                           const std::string& path) {
  // The width grows with the number of images; an empty span gives a width of 0.
  const int width = CELL * static_cast<int>(images.size());
  const int height = SMALL_ROW + CELL;
  CairoSurface sheet(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  CairoContext cr(cairo_create(sheet.get()));
  cairo_set_source_rgb(cr.get(), 0.94, 0.94, 0.94);
  cairo_paint(cr.get());
  cairo_set_source_rgb(cr.get(), 0.16, 0.16, 0.18);
  cairo_rectangle(cr.get(), 0, SMALL_ROW / 2.0, width, SMALL_ROW / 2.0);
  cairo_fill(cr.get());

  for (std::size_t i = 0; i < images.size(); ++i) {
    const platform::PixelImage& image = images[i];
    const int side = static_cast<int>(image.width);
    CairoSurface icon(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
    copy_image_to_surface(image, icon.get());
    const double x = CELL * static_cast<double>(i) + MARGIN;
    // At its own size, small sizes on both backgrounds.
    const double small_scale = side > 128 ? 0.5 : 1.0;
    // The same icon is drawn twice, at y 8 on the light band and at y 148 on the dark band.
    for (double y : {static_cast<double>(MARGIN), SMALL_ROW / 2.0 + MARGIN}) {
      cairo_save(cr.get());
      cairo_translate(cr.get(), x, y);
      cairo_scale(cr.get(), small_scale, small_scale);
      cairo_set_source_surface(cr.get(), icon.get(), 0, 0);
      cairo_paint(cr.get());
      cairo_restore(cr.get());
    }
    // Enlarged by a whole factor, pixel by pixel.
    const int factor = 256 / side;
    cairo_save(cr.get());
    cairo_translate(cr.get(), x, SMALL_ROW + MARGIN);
    cairo_scale(cr.get(), factor, factor);
    cairo_set_source_surface(cr.get(), icon.get(), 0, 0);
    // The filter is set on the source just installed, so only this enlarged paint is unsmoothed.
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    cairo_paint(cr.get());
    cairo_restore(cr.get());
  }
  // The surface is flushed first so that all pending drawing reaches its pixels before they are
  // written.
  cairo_surface_flush(sheet.get());
  if (cairo_surface_write_to_png(sheet.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
    return platform::Error{"cannot write the contact sheet " + path};
  }
  return {};
}

}  // namespace tavik
