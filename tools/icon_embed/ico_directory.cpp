/*
 * Reads an .ico file's little-endian header and its 16-byte entries, checking bounds before each
 * read. It returns each image's size, bit count and a span into the caller's buffer, so that
 * buffer must outlive the result.
 */
#include "tools/icon_embed/ico_directory.h"

namespace tavik {
namespace {

// Builds the value byte by byte, so the data needs no alignment or particular host byte order;
// callers check the bounds before reading.
std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return le16(b, at) | (le16(b, at + 2) << 16);
}

}  // namespace

platform::Result<std::vector<IcoImage>> read_ico_directory(std::span<const std::uint8_t> file) {
  constexpr std::size_t DIR_SIZE = 6;
  constexpr std::size_t ENTRY_SIZE = 16;
  if (file.size() < DIR_SIZE || le16(file, 0) != 0 || le16(file, 2) != 1) {
    return platform::Error{"not an icon file"};
  }
  const std::size_t count = le16(file, 4);
  // count comes from a 16-bit field, so it is at most 65535 and this product cannot overflow.
  if (file.size() < DIR_SIZE + count * ENTRY_SIZE) {
    return platform::Error{"icon directory is cut short"};
  }
  std::vector<IcoImage> images;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = DIR_SIZE + i * ENTRY_SIZE;
    const std::uint32_t length = le32(file, entry + 8);
    const std::uint32_t offset = le32(file, entry + 12);
    // Once offset is known to be at most the size, comparing length with size minus offset cannot
    // wrap, as offset plus length could.
    if (offset > file.size() || length > file.size() - offset) {
      return platform::Error{"icon image " + std::to_string(i) + " lies outside the file"};
    }
    IcoImage image;
    // A stored 0 becomes 256 and any other byte is taken as it is, e.g. 48 stays 48.
    image.width = file[entry] == 0 ? 256 : file[entry];
    image.height = file[entry + 1] == 0 ? 256 : file[entry + 1];
    image.bit_count = static_cast<std::uint16_t>(le16(file, entry + 6));
    image.bytes = file.subspan(offset, length);
    images.push_back(image);
  }
  return images;
}

}  // namespace tavik
