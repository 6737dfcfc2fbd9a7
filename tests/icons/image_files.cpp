/*
 * Byte-level helpers for the icon tests: little- and big-endian integer readers, whole-file
 * reading, PNG chunk listing with a zlib CRC check, icon-directory parsing and libpng decoding
 * from memory. The spans that png_chunks and read_ico return point into the caller's buffer, so
 * that buffer must outlive them. decode_png hands a MemoryReader to libpng through
 * png_set_read_fn, and read_rows holds the setjmp that every libpng error, including
 * read_from_memory's, jumps back to.
 */
#include "tests/icons/image_files.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace tavik::test {

// The byte at the lower address is the less significant one: {0x34, 0x12} gives 0x1234.
std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  // Low half first; each half is at most 0xFFFF, so the shift cannot lose bits.
  return le16(b, at) | (le16(b, at + 2) << 16);
}

// The byte at the lower address is the most significant one, as in PNG chunk lengths and icns
// headers: {0, 0, 0, 13} gives 13.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty vector rather than an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has_png_signature(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), SIGNATURE, 8) == 0;
}

std::vector<PngChunk> png_chunks(std::span<const std::uint8_t> png) {
  std::vector<PngChunk> chunks;
  // Chunks begin after the 8-byte signature.
  std::size_t at = 8;
  // Every chunk has 12 bytes of framing: length, type and CRC, 4 bytes each.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = be32(png, at);
    // Written as a subtraction so that a huge length cannot overflow; the loop condition keeps
    // png.size() - at at 12 or more. One overlong chunk empties the whole result.
    if (length > png.size() - at - 12) return {};
    PngChunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
    chunk.data = png.subspan(at + 8, length);
    // The CRC covers the type and the data but not the length, so a zero-length IEND hashes 4
    // bytes.
    const uLong crc = crc32(0, &png[at + 4], length + 4);
    chunk.crc_ok = crc == be32(png, at + 8 + length);
    chunks.push_back(chunk);
    at += 12 + std::size_t{length};
  }
  // Leftover bytes too few for a chunk frame also count as a cut-short file.
  if (at != png.size()) return {};
  return chunks;
}

IcoFile read_ico(std::span<const std::uint8_t> file) {
  IcoFile ico;
  // A file too short for the header keeps reserved at 0xFFFF, so a test expecting 0 fails.
  if (file.size() < 6) return ico;
  ico.reserved = static_cast<std::uint16_t>(le16(file, 0));
  ico.type = static_cast<std::uint16_t>(le16(file, 2));
  const std::size_t count = le16(file, 4);
  // A 6-byte header, then 16-byte entries; the loop stops at the stated count or at the last entry
  // that lies wholly in the file.
  for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= file.size(); ++i) {
    const std::size_t e = 6 + 16 * i;
    IcoEntry entry;
    entry.width = file[e];
    entry.height = file[e + 1];
    entry.colour_count = file[e + 2];
    entry.reserved = file[e + 3];
    entry.planes = static_cast<std::uint16_t>(le16(file, e + 4));
    entry.bit_count = static_cast<std::uint16_t>(le16(file, e + 6));
    const std::uint32_t length = le32(file, e + 8);
    const std::uint32_t offset = le32(file, e + 12);
    // The offset is checked first so that file.size() - offset cannot wrap around.
    if (offset <= file.size() && length <= file.size() - offset) {
      entry.image = file.subspan(offset, length);
    }
    ico.entries.push_back(entry);
  }
  return ico;
}

namespace {

struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // png_error does not return; it longjmps to read_rows, which then reports failure.
  if (length > reader->bytes.size() - reader->at) png_error(png, "read past the end");
  std::memcpy(out, reader->bytes.data() + reader->at, length);
  reader->at += length;
}

struct ReadStruct {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
};

// libpng jumps back here on an error; nothing in this frame needs destroying.
bool read_rows(png_structp png, png_infop info, DecodedPng* out) {
  // setjmp returns nonzero when libpng reports an error; out may then be partly filled, but
  // decode_png sets ok to false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  // No transformations are requested, so each row arrives exactly as stored, 4 bytes per pixel.
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    return false;
  }
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->rgba.resize(std::size_t{out->width} * out->height * 4);
  for (std::uint32_t y = 0; y < out->height; ++y) {
    png_read_row(png, out->rgba.data() + std::size_t{y} * out->width * 4, nullptr);
  }
  // Reads the chunks after the image data, so an error there also fails the decode.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

DecodedPng decode_png(std::span<const std::uint8_t> png) {
  DecodedPng out;
  ReadStruct reader;
  // If either libpng struct could not be created, ok stays false.
  if (reader.info == nullptr) return out;
  // Lives in this frame until read_rows returns; libpng keeps only a pointer to it.
  MemoryReader memory{png};
  png_set_read_fn(reader.png, &memory, read_from_memory);
  out.ok = read_rows(reader.png, reader.info, &out);
  return out;
}

}  // namespace tavik::test
