/*
 * Packs already-encoded PNG images into two containers. An .ico gets a little-endian directory of
 * 16-byte entries with the images after it in the same order; an .icns gets big-endian,
 * length-prefixed elements under an icns header. Both keep the PNG bytes as they are and derive
 * every offset and length from their sizes.
 */
#include "tools/icon_gen/icon_files.h"

namespace tavik {
namespace {

void put_le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out, v >> 16);
}

// Writes the most significant byte first, the order in which icns lengths are stored.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
  }
}

}  // namespace

std::vector<std::uint8_t> build_ico(std::span<const IconImage> images) {
  constexpr std::uint32_t DIR_SIZE = 6;
  constexpr std::uint32_t ENTRY_SIZE = 16;
  std::vector<std::uint8_t> out;
  put_le16(out, 0);  // reserved
  put_le16(out, 1);  // type: icon
  put_le16(out, static_cast<std::uint32_t>(images.size()));
  // The first image starts right after the header and all entries, e.g. 3 images start at 6 + 48 =
  // 54; each later offset advances by the previous PNG's size.
  auto offset = static_cast<std::uint32_t>(DIR_SIZE + ENTRY_SIZE * images.size());
  for (const IconImage& image : images) {
    // The byte fields cannot hold 256; the format records it as 0.
    const auto stored = static_cast<std::uint8_t>(image.size >= 256 ? 0 : image.size);
    out.push_back(stored);  // width
    out.push_back(stored);  // height
    out.push_back(0);       // colour count: not a palette image
    out.push_back(0);       // reserved
    put_le16(out, 1);       // planes
    put_le16(out, 32);      // bits per pixel
    put_le32(out, static_cast<std::uint32_t>(image.png.size()));
    put_le32(out, offset);
    offset += static_cast<std::uint32_t>(image.png.size());
  }
  // The images are appended in entry order, so the offsets computed above match where they land.
  for (const IconImage& image : images) out.insert(out.end(), image.png.begin(), image.png.end());
  return out;
}

std::vector<std::uint8_t> build_icns(std::span<const IcnsElement> elements) {
  std::vector<std::uint8_t> body;
  for (const IcnsElement& element : elements) {
    body.insert(body.end(), element.type.begin(), element.type.end());
    // An element's length counts its own 4-byte type and 4-byte length, hence the extra 8.
    put_be32(body, static_cast<std::uint32_t>(element.image->png.size() + 8));
    body.insert(body.end(), element.image->png.begin(), element.image->png.end());
  }
  std::vector<std::uint8_t> out{'i', 'c', 'n', 's'};
  // The file length likewise includes the 8 bytes of the icns header.
  put_be32(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace tavik
