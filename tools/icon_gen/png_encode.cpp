#include "tools/icon_gen/png_encode.h"

#include <png.h>

namespace tavik {
namespace {

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngWriter() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
};

void append_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// libpng reports a failure by jumping back here; this frame owns nothing that would need
// destroying on the way, which keeps the jump sound in C++.
bool write_png(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
               png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  // One IDAT chunk: the buffer holds the whole compressed image of every icon size.
  png_set_compression_buffer_size(png, 1 << 20);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

platform::Result<std::vector<std::uint8_t>> encode_png(const platform::PixelImage& image) {
  if (image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    return platform::Error{"pixel buffer does not match the image size"};
  }
  PngWriter writer;
  if (writer.info == nullptr) return platform::Error{"libpng could not start a PNG"};
  std::vector<std::uint8_t> out;
  png_set_write_fn(writer.png, &out, append_to_vector, flush_nothing);
  std::vector<png_bytep> rows(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // libpng's row type is not const, but writing only reads the rows.
    rows[y] = const_cast<png_bytep>(image.pixels.data() + std::size_t{y} * image.width * 4);
  }
  if (!write_png(writer.png, writer.info, image.width, image.height, rows.data())) {
    return platform::Error{"libpng failed to encode the image"};
  }
  return out;
}

}  // namespace tavik
