// Draws the application icon and writes the image files committed under icons/. A developer runs
// it after changing the picture (cmake --build <dir> --target regenerate_icons); normal builds only
// read its output.
//
//   icon_gen <icons folder> [<contact sheet .png>]

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/icon_gen/contact_sheet.h"
#include "tools/icon_gen/icon_files.h"
#include "tools/icon_gen/icon_picture.h"
#include "tools/icon_gen/png_encode.h"

namespace {

// The Windows icon's images, in the order Windows and the build expect them: 32 first.
constexpr std::array<std::uint32_t, 6> ICO_SIZES = {32, 16, 24, 48, 64, 256};
constexpr std::array<std::uint32_t, 7> RENDER_SIZES = {16, 24, 32, 48, 64, 128, 256};

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "icon_gen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: icon_gen <icons folder> [<contact sheet .png>]\n");
    return 2;
  }
  const std::string folder = argv[1];

  std::map<std::uint32_t, tavik::IconImage> images;
  std::vector<platform::PixelImage> sheet_images;
  for (std::uint32_t size : RENDER_SIZES) {
    platform::PixelImage pixels = tavik::render_icon(size);
    auto png = tavik::encode_png(pixels);
    if (!png) {
      std::fprintf(stderr, "icon_gen: %s\n", png.error().text.c_str());
      return 1;
    }
    images[size] = tavik::IconImage{size, std::move(*png)};
    if (size != 128) sheet_images.push_back(std::move(pixels));
  }

  std::vector<tavik::IconImage> ico_images;
  for (std::uint32_t size : ICO_SIZES) ico_images.push_back(images[size]);

  // PNG-holding element types of the Apple icon format, each with the pixel size it holds.
  const std::array<tavik::IcnsElement, 8> icns_elements = {{
      {{'i', 'c', 'p', '4'}, &images[16]},
      {{'i', 'c', 'p', '5'}, &images[32]},
      {{'i', 'c', 'p', '6'}, &images[64]},
      {{'i', 'c', '0', '7'}, &images[128]},
      {{'i', 'c', '0', '8'}, &images[256]},
      {{'i', 'c', '1', '1'}, &images[32]},
      {{'i', 'c', '1', '2'}, &images[64]},
      {{'i', 'c', '1', '3'}, &images[256]},
  }};

  const bool written = write_file(folder + "/icon.ico", tavik::build_ico(ico_images)) &&
                       write_file(folder + "/icon.icns", tavik::build_icns(icns_elements)) &&
                       write_file(folder + "/32x32.png", images[32].png) &&
                       write_file(folder + "/128x128.png", images[128].png) &&
                       write_file(folder + "/128x128@2x.png", images[256].png);
  if (!written) return 1;

  if (argc == 3) {
    auto sheet = tavik::write_contact_sheet(sheet_images, argv[2]);
    if (!sheet) {
      std::fprintf(stderr, "icon_gen: %s\n", sheet.error().text.c_str());
      return 1;
    }
  }
  return 0;
}
