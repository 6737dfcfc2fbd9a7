#include "tools/icon_gen/icon_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/icon_gen/cairo_handles.h"

namespace tavik {
namespace {

// The design is drawn on a 256-unit grid and scaled to the target size.
constexpr double GRID = 256.0;

// The rounded square. Its edges sit half-way into pixels 25 and 230, so at 256 px pixels 26 to
// 229 are fully covered and the anti-aliased edge is one pixel wide on each side.
constexpr double SQUARE_MIN = 25.5;
constexpr double SQUARE_MAX = 230.5;
constexpr double CORNER_RADIUS = 41.0;

// The faint band around the square: its strongest alpha, and its width in grid units. It is
// left out wherever it would be narrower than one pixel.
constexpr double BAND_ALPHA = 17.0;
constexpr double BAND_WIDTH = 4.0;

struct Rgb {
  double r, g, b;
};

constexpr Rgb rgb(unsigned hex) {
  return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

constexpr Rgb TOP_LEFT = rgb(0xFD9D64);
constexpr Rgb TOP_RIGHT = rgb(0xF98858);
constexpr Rgb BOTTOM_LEFT = rgb(0xF0583C);
constexpr Rgb BOTTOM_RIGHT = rgb(0xEE4A34);

Rgb mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The gradient's colour at a grid point, clamped to the square.
Rgb gradient_at(double x, double y) {
  const double u = std::clamp((x - SQUARE_MIN) / (SQUARE_MAX - SQUARE_MIN), 0.0, 1.0);
  const double v = std::clamp((y - SQUARE_MIN) / (SQUARE_MAX - SQUARE_MIN), 0.0, 1.0);
  return mix(mix(TOP_LEFT, TOP_RIGHT, u), mix(BOTTOM_LEFT, BOTTOM_RIGHT, u), v);
}

// Signed distance in grid units from a grid point to the rounded square's edge (negative inside).
double distance_to_square(double x, double y) {
  const double centre = (SQUARE_MIN + SQUARE_MAX) / 2;
  const double inner_half = (SQUARE_MAX - SQUARE_MIN) / 2 - CORNER_RADIUS;
  const double qx = std::abs(x - centre) - inner_half;
  const double qy = std::abs(y - centre) - inner_half;
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - CORNER_RADIUS;
}

void rounded_square_path(cairo_t* cr) {
  const double a = SQUARE_MIN;
  const double b = SQUARE_MAX;
  const double r = CORNER_RADIUS;
  cairo_new_sub_path(cr);
  cairo_arc(cr, b - r, a + r, r, -M_PI / 2, 0);
  cairo_arc(cr, b - r, b - r, r, 0, M_PI / 2);
  cairo_arc(cr, a + r, b - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, a + r, a + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The flame with its tongue, then its hollow as a second sub-path; filled even-odd, the hollow
// lets the gradient show through.
void flame_path(cairo_t* cr) {
  // Outline, clockwise from the tip, which leans up to the right.
  cairo_move_to(cr, 152, 66);
  cairo_curve_to(cr, 160, 92, 176, 110, 175, 140);   // right flank
  cairo_curve_to(cr, 174, 168, 154, 190, 128, 190);  // round base, right half
  cairo_curve_to(cr, 101, 190, 81, 170, 81, 144);    // round base, left half
  cairo_curve_to(cr, 81, 126, 86, 112, 93, 102);     // up to the tongue's tip
  cairo_curve_to(cr, 95, 114, 100, 122, 108, 126);   // into the notch behind the tongue
  cairo_curve_to(cr, 108, 100, 128, 86, 152, 66);    // left flank up to the tip
  cairo_close_path(cr);
  // The hollow: a small flame standing in the lower belly.
  cairo_move_to(cr, 134, 134);
  cairo_curve_to(cr, 138, 146, 145, 152, 145, 161);
  cairo_curve_to(cr, 145, 168, 139, 173, 130, 173);
  cairo_curve_to(cr, 121, 173, 115, 168, 115, 161);
  cairo_curve_to(cr, 115, 151, 127, 146, 134, 134);
  cairo_close_path(cr);
}

unsigned char to_byte(double value) {
  return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// Paints the band straight into the (still empty) surface, before the square is drawn over it.
void paint_band(cairo_surface_t* surface, std::uint32_t size) {
  const double scale = size / GRID;
  const double band_pixels = std::floor(BAND_WIDTH * scale);
  if (band_pixels < 1) return;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::uint32_t x = 0; x < size; ++x) {
      const double gx = (x + 0.5) / scale;
      const double gy = (y + 0.5) / scale;
      const double d = distance_to_square(gx, gy) * scale;  // in pixels
      if (d <= 0 || d >= band_pixels + 0.5) continue;
      const double alpha = BAND_ALPHA * std::min(1.0, (band_pixels + 0.5 - d) / band_pixels);
      const Rgb c = gradient_at(gx, gy);
      const double a = alpha / 255.0;
      row[x] = (std::uint32_t{to_byte(alpha)} << 24) |
               (std::uint32_t{to_byte(c.r * a * 255)} << 16) |
               (std::uint32_t{to_byte(c.g * a * 255)} << 8) | std::uint32_t{to_byte(c.b * a * 255)};
    }
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace

platform::PixelImage render_icon(std::uint32_t size) {
  const int side = static_cast<int>(size);
  CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side));
  paint_band(surface.get(), size);

  CairoContext cr(cairo_create(surface.get()));
  const double scale = size / GRID;
  cairo_scale(cr.get(), scale, scale);

  // Corner colours of a single mesh patch with straight sides give a bilinear gradient.
  CairoPattern mesh(cairo_pattern_create_mesh());
  cairo_mesh_pattern_begin_patch(mesh.get());
  cairo_mesh_pattern_move_to(mesh.get(), SQUARE_MIN, SQUARE_MIN);
  cairo_mesh_pattern_line_to(mesh.get(), SQUARE_MAX, SQUARE_MIN);
  cairo_mesh_pattern_line_to(mesh.get(), SQUARE_MAX, SQUARE_MAX);
  cairo_mesh_pattern_line_to(mesh.get(), SQUARE_MIN, SQUARE_MAX);
  cairo_mesh_pattern_set_corner_color_rgb(mesh.get(), 0, TOP_LEFT.r, TOP_LEFT.g, TOP_LEFT.b);
  cairo_mesh_pattern_set_corner_color_rgb(mesh.get(), 1, TOP_RIGHT.r, TOP_RIGHT.g, TOP_RIGHT.b);
  cairo_mesh_pattern_set_corner_color_rgb(mesh.get(), 2, BOTTOM_RIGHT.r, BOTTOM_RIGHT.g,
                                          BOTTOM_RIGHT.b);
  cairo_mesh_pattern_set_corner_color_rgb(mesh.get(), 3, BOTTOM_LEFT.r, BOTTOM_LEFT.g,
                                          BOTTOM_LEFT.b);
  cairo_mesh_pattern_end_patch(mesh.get());
  rounded_square_path(cr.get());
  cairo_set_source(cr.get(), mesh.get());
  cairo_fill(cr.get());

  // The flame is centred on the canvas by its own extents.
  flame_path(cr.get());
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill_extents(cr.get(), &x1, &y1, &x2, &y2);
  cairo_new_path(cr.get());
  cairo_translate(cr.get(), GRID / 2 - (x1 + x2) / 2, GRID / 2 - (y1 + y2) / 2);
  flame_path(cr.get());
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_fill(cr.get());

  cairo_surface_flush(surface.get());
  return image_from_surface(surface.get());
}

platform::PixelImage image_from_surface(cairo_surface_t* surface) {
  const auto width = static_cast<std::uint32_t>(cairo_image_surface_get_width(surface));
  const auto height = static_cast<std::uint32_t>(cairo_image_surface_get_height(surface));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      std::uint8_t* out = &rgba[(std::size_t{y} * width + x) * 4];
      out[3] = static_cast<std::uint8_t>(a);
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t premultiplied = (p >> (16 - 8 * c)) & 0xFF;
        out[c] = a == 0
                     ? 0
                     : static_cast<std::uint8_t>(std::min(255u, (premultiplied * 255 + a / 2) / a));
      }
    }
  }
  return platform::PixelImage(width, height, std::move(rgba));
}

void copy_image_to_surface(const platform::PixelImage& image, cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* in = &image.pixels[(std::size_t{y} * image.width + x) * 4];
      const std::uint32_t a = in[3];
      auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] =
          (a << 24) | (premultiply(in[0]) << 16) | (premultiply(in[1]) << 8) | premultiply(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace tavik
