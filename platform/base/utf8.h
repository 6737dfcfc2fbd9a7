// UTF-8 for every layer: validation, decoding one code point, repair and encoding. Well-formed
// means the Unicode Standard's Table 3-7: no overlong forms, no surrogates, nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Byte length (1 to 4) of the well-formed sequence that starts at `at`, or 0 when none starts
// there (`at` must be inside `text`).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

// A decoded code point and the bytes it took.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;
};

// The code point of the well-formed sequence at `at`; where none starts, U+FFFD with length 1.
CodePoint code_point_at(std::string_view text, std::size_t at);

// True when the whole of `text` is well-formed.
bool is_valid_utf8(std::string_view text);

// Appends `bytes` with every ill-formed part replaced by U+FFFD, one per maximal subpart, the way
// browsers decode UTF-8, so a name reads the same here as in the page.
void append_valid_utf8(std::string& out, std::string_view bytes);

// `bytes` repaired as append_valid_utf8 does.
std::string to_valid_utf8(std::string_view bytes);

// Appends the encoding of `code_point` (a scalar value).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace platform
