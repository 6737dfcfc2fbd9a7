// The one UTF-8 routine set: what is well-formed, what a code point decodes to, and how ill-formed
// bytes are repaired.
#include "platform/base/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace platform {
namespace {

// The bytes in a buffer of exactly their size, so a sanitizer sees any read past the end.
struct ExactBytes {
  explicit ExactBytes(std::string_view text)
      : data(std::make_unique<char[]>(text.size())), size(text.size()) {
    std::copy(text.begin(), text.end(), data.get());
  }
  std::string_view view() const { return {data.get(), size}; }
  std::unique_ptr<char[]> data;
  std::size_t size;
};

TEST(Utf8, WellFormedOnly) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xED\x83\x80\xEB\xB9\x85", true},  // 타빅
      {"\xC2\x80", true},                  // U+0080, the least two-byte value
      {"\xE0\xA0\x80", true},              // U+0800, the least three-byte value
      {"\xF0\x90\x80\x80", true},          // U+10000, the least four-byte value
      {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF, the last code point
      {"\xEF\xBF\xBF", true},              // U+FFFF, a noncharacter but a scalar value
      {"\xC0\xA0", false},                 // overlong U+0020
      {"\xC1\xBF", false},                 // overlong U+007F
      {"\xE0\x80\xA0", false},             // overlong U+0020 in three bytes
      {"\xE0\x9F\xBF", false},             // overlong U+07FF
      {"\xF0\x80\x80\xA0", false},         // overlong U+0020 in four bytes
      {"\xF0\x8F\xBF\xBF", false},         // overlong U+FFFF
      {"\xED\xA0\x80", false},             // U+D800, a surrogate
      {"\xED\xBF\xBF", false},             // U+DFFF, a surrogate
      {"\xF4\x90\x80\x80", false},         // U+110000, past the last code point
      {"\xF5\x80\x80\x80", false},         // a lead byte no sequence has
      {"\xFF", false},
      {"\x80", false},          // a lone continuation byte
      {"\xE0\xA0", false},      // cut short at the end
      {"a\xC2", false},         // cut short at the end
      {"\xE2\x28\xA1", false},  // a continuation byte missing in the middle
  };
  for (const Case& c : cases) {
    const ExactBytes bytes(c.bytes);
    EXPECT_EQ(is_valid_utf8(bytes.view()), c.valid) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, DecodesOneCodePoint) {
  struct Case {
    std::string_view bytes;
    char32_t value;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC2\xA0", 0xA0, 2},
      {"\xE3\x80\x80", 0x3000, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      // Where no well-formed sequence starts: U+FFFD for one byte, never the value an overlong
      // form or a lone byte would spell.
      {"\xC0\xA0", 0xFFFD, 1},
      {"\xE0\x80\xA0", 0xFFFD, 1},
      {"\x85", 0xFFFD, 1},
      {"\xED\xA0\x80", 0xFFFD, 1},
      {"\xE3\x80", 0xFFFD, 1},
  };
  for (const Case& c : cases) {
    const ExactBytes bytes(c.bytes);
    const CodePoint decoded = code_point_at(bytes.view(), 0);
    EXPECT_EQ(decoded.value, c.value) << testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(utf8_sequence_length(bytes.view(), 0), c.value == 0xFFFD ? 0 : c.length);
  }
}

TEST(Utf8, RepairReplacesEachMaximalSubpart) {
  struct Case {
    std::string_view bytes;
    std::string_view repaired;
  };
  const Case cases[] = {
      {"a\xED\x83\x80z", "a\xED\x83\x80z"},      // well-formed stays as it is
      {"a\x80z", "a\xEF\xBF\xBDz"},              // a lone continuation byte
      {"\xE0\xA0", "\xEF\xBF\xBD"},              // a cut-short sequence is one part
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},          // so is a longer one
      {"\xC0\xA0", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an overlong form: lead, then tail
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate: byte by byte
      {"\xE2\x28\xA1", "\xEF\xBF\xBD(\xEF\xBF\xBD"},             // the byte that broke it is kept
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const ExactBytes bytes(c.bytes);
    const std::string repaired = to_valid_utf8(bytes.view());
    EXPECT_EQ(repaired, c.repaired) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(is_valid_utf8(repaired));
  }
}

TEST(Utf8, EncodesEveryLengthAndDecodesBack) {
  for (const char32_t value : {U'\0', U'~', char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                               char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string encoded;
    append_utf8(encoded, value);
    const CodePoint decoded = code_point_at(encoded, 0);
    EXPECT_EQ(decoded.value, value);
    EXPECT_EQ(decoded.length, encoded.size());
  }
}

}  // namespace
}  // namespace platform
