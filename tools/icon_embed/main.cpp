// Build step: takes the first image (32 x 32) of the application icon file, decodes it and writes
// its pixels as the C++ constant tavik::DEFAULT_ICON_RGBA.
//
//   icon_embed <icon.ico> <output .cpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "icons/default_icon.h"
#include "tools/icon_embed/ico_directory.h"
#include "tools/icon_embed/png_decode.h"

namespace {

platform::Result<std::vector<std::uint8_t>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return platform::Error{"cannot open " + path};
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return platform::Error{"cannot read " + path};
  return bytes;
}

std::string cpp_source(const platform::PixelImage& image) {
  std::string out =
      "// Generated at build time by tools/icon_embed from icons/icon.ico. Do not edit.\n"
      "#include \"icons/default_icon.h\"\n\n"
      "namespace tavik {\n\n"
      "const std::uint8_t DEFAULT_ICON_RGBA[4096] = {\n";
  char hex[8];
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    std::snprintf(hex, sizeof hex, "0x%02x,", image.pixels[i]);
    out += i % 16 == 0 ? "    " : " ";
    out += hex;
    if (i % 16 == 15) out += '\n';
  }
  out += "};\n\n}  // namespace tavik\n";
  return out;
}

// Writes beside the target and renames, so a failed run never leaves a half-written source
// that the build would take as up to date.
bool write_whole(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "icon_embed: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: icon_embed <icon.ico> <output .cpp>");
  auto file = read_file(argv[1]);
  if (!file) return fail(file.error().text);
  auto images = tavik::read_ico_directory(*file);
  if (!images) return fail(images.error().text);
  if (images->empty()) return fail("the icon file holds no image");
  auto decoded = tavik::decode_rgba_png(images->front().bytes);
  if (!decoded) return fail(decoded.error().text);
  if (decoded->width != tavik::DEFAULT_ICON_SIZE || decoded->height != tavik::DEFAULT_ICON_SIZE) {
    return fail("the first image of the icon file is not 32 x 32");
  }
  if (!write_whole(argv[2], cpp_source(*decoded)))
    return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
