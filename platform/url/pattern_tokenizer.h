// The URL Pattern Standard's tokenizer (section "tokenizing").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/base/utf8.h"

namespace platform::url {

enum class TokenType : std::uint8_t {
  open,               // "{"
  close,              // "}"
  regexp,             // "(…)", value without the parentheses
  name,               // ":name", value without the ":"
  character,          // any other code point
  escaped_character,  // "\x", value without the "\"
  other_modifier,     // "?" or "+"
  asterisk,           // "*"
  end,                // after the last code point
  invalid_character,  // a tokenizing error under the lenient policy
};

enum class TokenizePolicy : std::uint8_t { strict, lenient };

// `index` and `value` are byte offsets and views into the tokenized text, which must outlive them.
struct Token {
  TokenType type = TokenType::end;
  std::size_t index = 0;
  std::string_view value;
};

// Splits `input` (valid UTF-8) into tokens, ending with one `end` token. Under the strict policy
// the first malformed construct is an error; under the lenient one it becomes an
// invalid_character token.
[[nodiscard]] Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

// Whether a code point may appear in a group name, at its start or later.
bool is_valid_name_code_point(char32_t code_point, bool first);

}  // namespace platform::url
