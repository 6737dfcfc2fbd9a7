// The compiled Windows resources (.res): a sequence of DWORD-aligned RESOURCEHEADER records, each
// followed by its data. Parsed here byte by byte, independently of the resource compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tests/icons/image_files.h"

namespace tavik::test {
namespace {

// Numeric resource type ids as they appear in the .res type field.
constexpr std::uint32_t RT_ICON = 3;
constexpr std::uint32_t RT_GROUP_ICON = 14;
constexpr std::uint32_t RT_VERSION = 16;
constexpr std::uint32_t RT_MANIFEST = 24;
// The Windows language id for English (United States).
constexpr std::uint16_t EN_US = 1033;

using NameOrId = std::variant<std::uint32_t, std::u16string>;

// One record; data views the static buffer of res_file(), so it stays valid for the whole run.
struct Resource {
  NameOrId type;
  NameOrId name;
  std::uint16_t language = 0;
  std::span<const std::uint8_t> data;
};

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
std::size_t align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// A name field is either 0xFFFF followed by a 16-bit id, taking 4 bytes, or a zero-terminated
// UTF-16 string; at is moved past whichever it is.
NameOrId read_name(std::span<const std::uint8_t> b, std::size_t& at) {
  if (le16(b, at) == 0xFFFF) {
    const std::uint32_t id = le16(b, at + 2);
    at += 4;
    return id;
  }
  std::u16string text;
  while (le16(b, at) != 0) {
    text += static_cast<char16_t>(le16(b, at));
    at += 2;
  }
  // Steps over the terminating zero unit.
  at += 2;
  return text;
}

// Reads every record; the leading empty record that marks a 32-bit .res file is checked and
// skipped. Fails the test on a truncated or malformed file.
std::vector<Resource> read_res(std::span<const std::uint8_t> file) {
  std::vector<Resource> out;
  std::size_t at = 0;
  bool first = true;
  while (at < file.size()) {
    EXPECT_LE(at + 8, file.size());
    if (at + 8 > file.size()) return {};
    const std::uint32_t data_size = le32(file, at);
    const std::uint32_t header_size = le32(file, at + 4);
    EXPECT_LE(std::size_t{header_size} + data_size, file.size() - at);
    // The smallest header is 32 bytes: two sizes (8), two numeric names (8) and 16 bytes of fields
    // after alignment.
    if (std::size_t{header_size} + data_size > file.size() - at || header_size < 32) return {};
    std::size_t field = at + 8;
    Resource r;
    r.type = read_name(file, field);
    r.name = read_name(file, field);
    // After the names the header is padded to a DWORD; language sits after DataVersion (4 bytes)
    // and MemoryFlags (2 bytes), hence + 6.
    field = align4(field);
    r.language = static_cast<std::uint16_t>(le16(file, field + 6));
    EXPECT_EQ(field + 16, at + header_size) << "header fields end where the header ends";
    r.data = file.subspan(at + header_size, data_size);
    // The leading empty record has type 0 and no data; it is checked but not returned.
    if (first) {
      EXPECT_EQ(data_size, 0u);
      EXPECT_EQ(r.type, NameOrId(std::uint32_t{0}));
      first = false;
    } else {
      out.push_back(r);
    }
    // The next record starts at the DWORD boundary after the data: header 32 and data 5 at offset
    // 0 put the next at 40.
    at = align4(at + header_size + data_size);
  }
  return out;
}

// Read once per process, so the spans read_res returns stay valid across tests; empty when the
// file was not built.
const std::vector<std::uint8_t>& res_file() {
  static const std::vector<std::uint8_t> bytes =
      read_bytes(std::string(TAVIK_BINARY_DIR) + "/descriptor/resources/tavik.res");
  return bytes;
}

// Keys are (type, id); a later duplicate replaces an earlier one, and records with string names
// are reported and skipped.
std::map<std::pair<std::uint32_t, std::uint32_t>, Resource> resources_by_type_and_id() {
  std::map<std::pair<std::uint32_t, std::uint32_t>, Resource> by_id;
  for (const Resource& r : read_res(res_file())) {
    EXPECT_TRUE(std::holds_alternative<std::uint32_t>(r.type));
    EXPECT_TRUE(std::holds_alternative<std::uint32_t>(r.name));
    if (!std::holds_alternative<std::uint32_t>(r.type)) continue;
    if (!std::holds_alternative<std::uint32_t>(r.name)) continue;
    by_id[{std::get<std::uint32_t>(r.type), std::get<std::uint32_t>(r.name)}] = r;
  }
  return by_id;
}

// Exactly icons 1-6, icon group 32512, version 1 and manifest 1, all under language 1033.
TEST(WindowsResources, HoldExactlyTheExpectedEntriesInEnglishUs) {
  // An empty file would make read_res return nothing and the loop pass silently.
  ASSERT_FALSE(res_file().empty()) << "tavik.res was not built";
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ids;
  for (const Resource& r : read_res(res_file())) {
    EXPECT_EQ(r.language, EN_US);
    ASSERT_TRUE(std::holds_alternative<std::uint32_t>(r.type));
    ASSERT_TRUE(std::holds_alternative<std::uint32_t>(r.name));
    ids.emplace_back(std::get<std::uint32_t>(r.type), std::get<std::uint32_t>(r.name));
  }
  // Sorting makes the check independent of record order in the file.
  std::sort(ids.begin(), ids.end());
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
      {RT_ICON, 1}, {RT_ICON, 2},           {RT_ICON, 3},    {RT_ICON, 4},    {RT_ICON, 5},
      {RT_ICON, 6}, {RT_GROUP_ICON, 32512}, {RT_VERSION, 1}, {RT_MANIFEST, 1}};
  EXPECT_EQ(ids, expected);
}

// The group lists images 1-6 as 32, 16, 24, 48, 64 and 256 (stored 0), 32 bits each, with byte
// counts equal to the image resources, every one of which is a PNG file.
TEST(WindowsResources, IconGroupListsSixPngImages) {
  auto by_id = resources_by_type_and_id();
  const std::span<const std::uint8_t> group = by_id[{RT_GROUP_ICON, 32512}].data;
  // A 6-byte header plus 14 bytes per image; an entry is 2 bytes shorter than the 16 in icon.ico
  // because the 32-bit file offset becomes a 16-bit resource id.
  ASSERT_EQ(group.size(), 6u + 6 * 14);
  EXPECT_EQ(le16(group, 0), 0u);
  EXPECT_EQ(le16(group, 2), 1u);
  EXPECT_EQ(le16(group, 4), 6u);
  // The width and height fields are single bytes, so 256 is stored as 0.
  constexpr std::array<std::uint8_t, 6> STORED = {32, 16, 24, 48, 64, 0};
  const std::vector<std::uint8_t> ico_file =
      read_bytes(std::string(TAVIK_SOURCE_DIR) + "/icons/icon.ico");
  const IcoFile ico = read_ico(ico_file);
  ASSERT_EQ(ico.entries.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    // Entry layout: width, height, colour count, reserved, planes at 4, bit count at 6, byte count
    // at 8, resource id at 12.
    const std::size_t e = 6 + 14 * i;
    EXPECT_EQ(group[e], STORED[i]);
    EXPECT_EQ(group[e + 1], STORED[i]);
    EXPECT_EQ(group[e + 2], 0) << "colour count";
    EXPECT_EQ(le16(group, e + 4), 1u) << "planes";
    EXPECT_EQ(le16(group, e + 6), 32u) << "bits per pixel";
    const std::uint32_t id = le16(group, e + 12);
    EXPECT_EQ(id, i + 1);
    // operator[] inserts an empty Resource for a missing id, so a missing image shows as an empty
    // span and fails the signature check.
    const std::span<const std::uint8_t> image = by_id[{RT_ICON, id}].data;
    EXPECT_EQ(le32(group, e + 8), image.size());
    EXPECT_TRUE(has_png_signature(image));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), ico.entries[i].image.begin(),
                           ico.entries[i].image.end()))
        << "the image of icon.ico";
  }
}

// One node of a version block: wLength, wValueLength, wType, key, value, children.
struct VersionNode {
  std::u16string key;
  std::uint16_t value_length = 0;
  std::uint16_t type = 0;
  std::span<const std::uint8_t> value;
  std::vector<VersionNode> children;
};

// `at` is relative to `block`, which starts DWORD-aligned, so alignment is computed on `at`.
VersionNode read_version_node(std::span<const std::uint8_t> block, std::size_t at) {
  VersionNode node;
  // wLength covers the whole node, children included, so end bounds the key, the value and the
  // children.
  const std::size_t length = le16(block, at);
  const std::size_t end = at + length;
  node.value_length = static_cast<std::uint16_t>(le16(block, at + 2));
  node.type = static_cast<std::uint16_t>(le16(block, at + 4));
  std::size_t p = at + 6;
  while (le16(block, p) != 0) {
    node.key += static_cast<char16_t>(le16(block, p));
    p += 2;
  }
  // Skips the key's terminator and pads to a DWORD before the value.
  p = align4(p + 2);
  // Text values count UTF-16 units, binary values bytes.
  const std::size_t value_bytes =
      node.type == 1 ? std::size_t{node.value_length} * 2 : node.value_length;
  // The value is clamped to end so that a value length running past the node stays within it.
  node.value = block.subspan(p, std::min(value_bytes, end - p));
  p = align4(p + value_bytes);
  // A child needs at least its 6 header bytes; a zero child length stops the loop, since p would
  // otherwise never advance.
  while (p + 6 <= end) {
    node.children.push_back(read_version_node(block, p));
    const std::size_t child_length = le16(block, p);
    if (child_length == 0) break;
    p = align4(p + child_length);
  }
  return node;
}

// Stops at the first zero unit or at the end of the value; an odd trailing byte is ignored.
std::u16string value_text(const VersionNode& node) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < node.value.size(); i += 2) {
    const auto c = static_cast<char16_t>(le16(node.value, i));
    if (c == 0) break;
    text += c;
  }
  return text;
}

TEST(WindowsResources, VersionBlock) {
  auto by_id = resources_by_type_and_id();
  const std::span<const std::uint8_t> block = by_id[{RT_VERSION, 1}].data;
  // The root alone needs 92 bytes: 6 header bytes, "VS_VERSION_INFO" plus its terminator (32
  // bytes), padding from 38 to 40, then the 52-byte fixed info.
  ASSERT_GE(block.size(), 92u);
  // The root's wLength must equal the whole resource size.
  EXPECT_EQ(le16(block, 0), block.size());
  const VersionNode root = read_version_node(block, 0);
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  // VS_FIXEDFILEINFO is 13 DWORDs.
  ASSERT_EQ(root.value.size(), 52u);

  // VS_FIXEDFILEINFO: 0.1.8.0 for file and product.
  const std::span<const std::uint8_t> fixed = root.value;
  struct Field {
    std::size_t offset;
    std::uint32_t value;
    const char* name;
  };
  // Each version DWORD packs two 16-bit parts, high first: MS 0x00000001 is 0.1 and LS 0x00080000
  // is 8.0.
  for (const Field& f :
       {Field{0, 0xFEEF04BD, "signature"}, Field{4, 0x00010000, "struct version"},
        Field{8, 0x00000001, "file version MS"}, Field{12, 0x00080000, "file version LS"},
        Field{16, 0x00000001, "product version MS"}, Field{20, 0x00080000, "product version LS"},
        Field{24, 0x3F, "flags mask"}, Field{28, 0, "flags"}, Field{32, 0x00040004, "OS"},
        Field{36, 1, "type"}, Field{40, 0, "subtype"}, Field{44, 0, "date MS"},
        Field{48, 0, "date LS"}}) {
    EXPECT_EQ(le32(fixed, f.offset), f.value) << f.name;
  }

  ASSERT_EQ(root.children.size(), 2u);
  const VersionNode& strings = root.children[0];
  EXPECT_EQ(strings.key, u"StringFileInfo");
  // One table, language neutral with code page 1200: a reader looking for 040904b0 finds nothing.
  ASSERT_EQ(strings.children.size(), 1u);
  const VersionNode& table = strings.children[0];
  // The key is the language (0000) followed by the code page 1200 (04b0) in hexadecimal.
  EXPECT_EQ(table.key, u"000004b0");
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {u"CompanyName", u"tavik"},
      {u"FileDescription", u"Tavik"},
      {u"FileVersion", u"0.1.8"},
      {u"ProductName", u"Tavik"},
      {u"ProductVersion", u"0.1.8"}};
  std::vector<std::pair<std::u16string, std::u16string>> actual;
  for (const VersionNode& entry : table.children) {
    EXPECT_EQ(entry.type, 1) << "text value";
    actual.emplace_back(entry.key, value_text(entry));
  }
  EXPECT_EQ(actual, expected);

  const VersionNode& variables = root.children[1];
  EXPECT_EQ(variables.key, u"VarFileInfo");
  ASSERT_EQ(variables.children.size(), 1u);
  const VersionNode& translation = variables.children[0];
  EXPECT_EQ(translation.key, u"Translation");
  ASSERT_EQ(translation.value.size(), 4u);
  // The translation pair matches the string table's key.
  EXPECT_EQ(le16(translation.value, 0), 0x0000u) << "language";
  EXPECT_EQ(le16(translation.value, 2), 0x04B0u) << "code page";
}

// Plain ASCII on one line, no byte-order mark or XML declaration: only the common-controls
// dependency.
TEST(WindowsResources, ManifestText) {
  auto by_id = resources_by_type_and_id();
  const std::span<const std::uint8_t> data = by_id[{RT_MANIFEST, 1}].data;
  const std::string text(data.begin(), data.end());
  EXPECT_EQ(text,
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
            "<dependency><dependentAssembly><assemblyIdentity type=\"win32\" "
            "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
            "processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>"
            "</dependentAssembly></dependency></assembly>");
  // Only printable ASCII is allowed, which rules out line breaks, tabs and a byte-order mark.
  for (unsigned char c : text) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace tavik::test
