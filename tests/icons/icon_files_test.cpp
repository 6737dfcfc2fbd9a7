// The committed icon images and the compiled-in default window icon.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "icons/default_icon.h"
#include "tests/icons/image_files.h"

namespace tavik::test {
namespace {

const std::string ICONS = std::string(TAVIK_SOURCE_DIR) + "/icons/";

// Every image file must be a plain 8-bit RGBA PNG of its size: IHDR, IDAT, IEND and nothing else.
void expect_plain_rgba_png(std::span<const std::uint8_t> png, std::uint32_t size,
                           const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(has_png_signature(png));
  const std::vector<PngChunk> chunks = png_chunks(png);
  std::vector<std::string> types;
  for (const PngChunk& chunk : chunks) {
    types.push_back(chunk.type);
    EXPECT_TRUE(chunk.crc_ok) << chunk.type;
  }
  ASSERT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  const std::span<const std::uint8_t> ihdr = chunks[0].data;
  ASSERT_EQ(ihdr.size(), 13u);
  EXPECT_EQ(be32(ihdr, 0), size);
  EXPECT_EQ(be32(ihdr, 4), size);
  EXPECT_EQ(ihdr[8], 8) << "bit depth";
  EXPECT_EQ(ihdr[9], 6) << "colour type";
  EXPECT_EQ(ihdr[10], 0) << "compression";
  EXPECT_EQ(ihdr[11], 0) << "filter";
  EXPECT_EQ(ihdr[12], 0) << "interlace";
  EXPECT_TRUE(decode_png(png).ok);
}

std::uint8_t alpha_at(const DecodedPng& image, std::uint32_t x, std::uint32_t y) {
  return image.rgba[(std::size_t{y} * image.width + x) * 4 + 3];
}

TEST(IconFiles, InstallerPngsArePlainRgba) {
  struct Case {
    const char* file;
    std::uint32_t size;
  };
  for (const Case& c :
       {Case{"32x32.png", 32}, Case{"128x128.png", 128}, Case{"128x128@2x.png", 256}}) {
    expect_plain_rgba_png(read_bytes(ICONS + c.file), c.size, c.file);
  }
}

// The Windows icon: six PNG images in the order 32, 16, 24, 48, 64, 256; 256 is stored as 0.
TEST(IconFiles, IcoHoldsSixPngImagesInOrder) {
  const std::vector<std::uint8_t> file = read_bytes(ICONS + "icon.ico");
  const IcoFile ico = read_ico(file);
  EXPECT_EQ(ico.reserved, 0);
  EXPECT_EQ(ico.type, 1);
  constexpr std::array<std::uint32_t, 6> SIZES = {32, 16, 24, 48, 64, 256};
  ASSERT_EQ(ico.entries.size(), SIZES.size());
  for (std::size_t i = 0; i < SIZES.size(); ++i) {
    const IcoEntry& entry = ico.entries[i];
    const std::uint8_t stored = SIZES[i] == 256 ? 0 : static_cast<std::uint8_t>(SIZES[i]);
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(entry.width, stored);
    EXPECT_EQ(entry.height, stored);
    EXPECT_EQ(entry.colour_count, 0);
    EXPECT_EQ(entry.reserved, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bit_count, 32);
    expect_plain_rgba_png(entry.image, SIZES[i], "icon.ico image " + std::to_string(i));
  }
}

// The installer PNGs are the same encoded images as the Windows icon's.
TEST(IconFiles, InstallerPngsMatchIcoImages) {
  const std::vector<std::uint8_t> file = read_bytes(ICONS + "icon.ico");
  const IcoFile ico = read_ico(file);
  ASSERT_EQ(ico.entries.size(), 6u);
  auto same = [](std::span<const std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
  };
  EXPECT_TRUE(same(ico.entries[0].image, read_bytes(ICONS + "32x32.png")));
  EXPECT_TRUE(same(ico.entries[5].image, read_bytes(ICONS + "128x128@2x.png")));
}

// The Apple icon: the header's length is the file's, and every element is a PNG of its type's size.
TEST(IconFiles, IcnsElementsArePngsOfTheirSize) {
  const std::vector<std::uint8_t> file = read_bytes(ICONS + "icon.icns");
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "icns");
  EXPECT_EQ(be32(file, 4), file.size());
  const std::vector<std::pair<std::string, std::uint32_t>> sizes = {
      {"icp4", 16},  {"icp5", 32}, {"icp6", 64}, {"ic07", 128},
      {"ic08", 256}, {"ic11", 32}, {"ic12", 64}, {"ic13", 256}};
  std::size_t at = 8;
  std::size_t seen = 0;
  while (at + 8 <= file.size()) {
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const std::uint32_t length = be32(file, at + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(length, file.size() - at);
    bool known = false;
    for (const auto& [name, size] : sizes) {
      if (name != type) continue;
      known = true;
      expect_plain_rgba_png(std::span(file).subspan(at + 8, length - 8), size, "icns " + type);
    }
    EXPECT_TRUE(known) << type;
    ++seen;
    at += length;
  }
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(seen, sizes.size());
}

// The compiled-in window icon is, byte for byte, the decoded first image of icon.ico.
TEST(DefaultIcon, IsTheFirstIcoImageDecoded) {
  static_assert(DEFAULT_ICON_SIZE == 32);
  static_assert(sizeof(DEFAULT_ICON_RGBA) == 4096);
  const std::vector<std::uint8_t> file = read_bytes(ICONS + "icon.ico");
  const IcoFile ico = read_ico(file);
  ASSERT_FALSE(ico.entries.empty());
  const DecodedPng first = decode_png(ico.entries[0].image);
  ASSERT_TRUE(first.ok);
  ASSERT_EQ(first.width, 32u);
  ASSERT_EQ(first.height, 32u);
  ASSERT_EQ(first.rgba.size(), sizeof(DEFAULT_ICON_RGBA));
  EXPECT_EQ(std::memcmp(first.rgba.data(), DEFAULT_ICON_RGBA, sizeof(DEFAULT_ICON_RGBA)), 0);
}

// A transparent margin of 3 pixels around the 26-pixel square, the corner (0, 0) included.
TEST(DefaultIcon, HasATransparentMarginAroundTheSquare) {
  EXPECT_EQ(DEFAULT_ICON_RGBA[3], 0) << "corner (0, 0)";
  for (std::uint32_t i = 0; i < 32; ++i) {
    for (std::uint32_t m : {0u, 1u, 2u, 29u, 30u, 31u}) {
      EXPECT_EQ(DEFAULT_ICON_RGBA[(m * 32 + i) * 4 + 3], 0) << "row " << m << " column " << i;
      EXPECT_EQ(DEFAULT_ICON_RGBA[(i * 32 + m) * 4 + 3], 0) << "column " << m << " row " << i;
    }
  }
  // The square's sides are covered from pixel 3 to pixel 28.
  EXPECT_GT(DEFAULT_ICON_RGBA[(16 * 32 + 3) * 4 + 3], 0);
  EXPECT_GT(DEFAULT_ICON_RGBA[(16 * 32 + 28) * 4 + 3], 0);
  EXPECT_EQ(DEFAULT_ICON_RGBA[(16 * 32 + 4) * 4 + 3], 255);
}

// At 256 px the square is opaque from pixel 26 to 229 with a one-pixel anti-aliased edge, and
// only a faint band (alpha 17 or less) lies outside it.
TEST(IconFiles, SquareEdgeAt256) {
  const DecodedPng image = decode_png(read_bytes(ICONS + "128x128@2x.png"));
  ASSERT_TRUE(image.ok);
  ASSERT_EQ(image.width, 256u);
  for (bool across : {true, false}) {
    auto alpha = [&](std::uint32_t i) {
      return across ? alpha_at(image, i, 128) : alpha_at(image, 128, i);
    };
    SCOPED_TRACE(across ? "row 128" : "column 128");
    for (std::uint32_t i = 26; i <= 229; ++i) ASSERT_EQ(alpha(i), 255) << i;
    for (std::uint32_t i : {25u, 230u}) {
      EXPECT_GT(alpha(i), 17) << i;
      EXPECT_LT(alpha(i), 255) << i;
    }
    for (std::uint32_t i = 0; i < 25; ++i) {
      EXPECT_LE(alpha(i), 17) << i;
      EXPECT_LE(alpha(255 - i), 17) << 255 - i;
    }
    EXPECT_EQ(alpha(0), 0);
    EXPECT_EQ(alpha(255), 0);
  }
  EXPECT_EQ(alpha_at(image, 0, 0), 0);
  // The white flame stands in the middle; through its hollow the opaque gradient shows.
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * 256 + x) * 4;
    return std::vector<std::uint8_t>(image.rgba.begin() + static_cast<std::ptrdiff_t>(at),
                                     image.rgba.begin() + static_cast<std::ptrdiff_t>(at + 4));
  };
  EXPECT_EQ(pixel(140, 110), (std::vector<std::uint8_t>{255, 255, 255, 255}));
  const std::vector<std::uint8_t> hollow = pixel(130, 160);
  EXPECT_EQ(hollow[3], 255);
  EXPECT_LT(hollow[1], 160) << "gradient, not white";
}

}  // namespace
}  // namespace tavik::test
