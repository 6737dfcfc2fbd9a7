#include "tools/icon_embed/png_decode.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace tavik {
namespace {

// libpng's simplified reader; png_image_free may be called more than once.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

platform::Result<platform::PixelImage> decode_rgba_png(std::span<const std::uint8_t> png) {
  // IHDR is always the first chunk: bit depth at byte 24, colour type at 25, interlace at 28.
  if (png.size() < 33 || std::memcmp(png.data(), PNG_SIGNATURE, 8) != 0 ||
      std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
    return platform::Error{"not a PNG file"};
  }
  if (png[24] != 8 || png[25] != 6) return platform::Error{"PNG is not 8-bit RGBA"};

  PngImage reader;
  if (png_image_begin_read_from_memory(&reader.image, png.data(), png.size()) == 0) {
    return platform::Error{std::string("cannot read PNG: ") + reader.image.message};
  }
  reader.image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(reader.image));
  if (png_image_finish_read(&reader.image, nullptr, pixels.data(), 0, nullptr) == 0) {
    return platform::Error{std::string("cannot decode PNG: ") + reader.image.message};
  }
  return platform::PixelImage(reader.image.width, reader.image.height, std::move(pixels));
}

}  // namespace tavik
