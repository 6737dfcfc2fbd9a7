// Test helpers: reading files, PNG chunk lists, icon-file directories and PNG decoding, written
// independently of the tools that produce the files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavik::test {

std::vector<std::uint8_t> read_bytes(const std::string& path);

bool has_png_signature(std::span<const std::uint8_t> bytes);

struct PngChunk {
  std::string type;
  std::span<const std::uint8_t> data;
  bool crc_ok = false;
};

// The chunks after the signature, in file order; empty when the file is cut short.
std::vector<PngChunk> png_chunks(std::span<const std::uint8_t> png);

struct IcoEntry {
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t colour_count = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::span<const std::uint8_t> image;
};

struct IcoFile {
  std::uint16_t reserved = 0xFFFF;
  std::uint16_t type = 0;
  std::vector<IcoEntry> entries;
};

// Reads an icon file's directory; entries whose image lies outside the file get an empty span.
IcoFile read_ico(std::span<const std::uint8_t> file);

struct DecodedPng {
  bool ok = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // as stored, rows from the top
};

// Decodes an 8-bit RGBA PNG with libpng's row reader, without any transformation.
DecodedPng decode_png(std::span<const std::uint8_t> png);

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at);
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at);
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at);

}  // namespace tavik::test
