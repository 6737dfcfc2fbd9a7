#include "platform/url/pattern_tokenizer.h"

#include <unicode/uchar.h>

namespace platform::url {
namespace {

// Length of the well-formed UTF-8 sequence at `at`, or 0 when it is ill-formed.
std::size_t valid_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run();

 private:
  void add(TokenType type, std::size_t next, std::size_t value_at, std::size_t value_length) {
    tokens_.push_back(Token{type, index_, input_.substr(value_at, value_length)});
    index_ = next;
  }
  // False when the strict policy turns the error into a failure.
  bool tokenizing_error(std::size_t next, std::size_t value_at) {
    if (policy_ == TokenizePolicy::strict) return false;
    add(TokenType::invalid_character, next, value_at, next - value_at);
    return true;
  }
  Result<std::vector<Token>> failure() const {
    return Error{"invalid pattern text at offset " + std::to_string(index_)};
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
};

Result<std::vector<Token>> Tokenizer::run() {
  const std::size_t size = input_.size();
  while (index_ < size) {
    const CodePoint cp = code_point_at(input_, index_);
    const std::size_t next = index_ + cp.length;
    switch (cp.value) {
      case U'*':
        add(TokenType::asterisk, next, index_, cp.length);
        continue;
      case U'+':
      case U'?':
        add(TokenType::other_modifier, next, index_, cp.length);
        continue;
      case U'{':
        add(TokenType::open, next, index_, cp.length);
        continue;
      case U'}':
        add(TokenType::close, next, index_, cp.length);
        continue;
      case U'\\': {
        if (next == size) {
          if (!tokenizing_error(next, index_)) return failure();
          continue;
        }
        const CodePoint escaped = code_point_at(input_, next);
        add(TokenType::escaped_character, next + escaped.length, next, escaped.length);
        continue;
      }
      case U':': {
        std::size_t position = next;
        while (position < size) {
          const CodePoint c = code_point_at(input_, position);
          if (!is_valid_name_code_point(c.value, position == next)) break;
          position += c.length;
        }
        if (position <= next) {
          if (!tokenizing_error(next, index_)) return failure();
          continue;
        }
        add(TokenType::name, position, next, position - next);
        continue;
      }
      case U'(': {
        int depth = 1;
        std::size_t position = next;
        bool error = false;
        while (position < size) {
          const CodePoint c = code_point_at(input_, position);
          const std::size_t after = position + c.length;
          if (c.value >= 0x80 || (position == next && c.value == U'?')) {
            error = true;
            break;
          }
          if (c.value == U'\\') {
            if (after == size || static_cast<unsigned char>(input_[after]) >= 0x80) {
              error = true;
              break;
            }
            position = after + 1;
            continue;
          }
          if (c.value == U')') {
            if (--depth == 0) {
              position = after;
              break;
            }
          } else if (c.value == U'(') {
            ++depth;
            if (after == size || input_[after] != '?') {
              error = true;
              break;
            }
          }
          position = after;
        }
        if (!error && depth != 0) error = true;
        const std::size_t length = error ? 0 : position - next - 1;
        if (!error && length == 0) error = true;
        if (error) {
          if (!tokenizing_error(next, index_)) return failure();
          continue;
        }
        add(TokenType::regexp, position, next, length);
        continue;
      }
      default:
        add(TokenType::character, next, index_, cp.length);
        continue;
    }
  }
  add(TokenType::end, index_, index_, 0);
  return std::move(tokens_);
}

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

CodePoint code_point_at(std::string_view text, std::size_t at) {
  const std::size_t length = valid_sequence_length(text, at);
  if (length == 0) return CodePoint{0xFFFD, 1};
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
  };
  switch (length) {
    case 1:
      return CodePoint{byte(0), 1};
    case 2:
      return CodePoint{((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F), 2};
    case 3:
      return CodePoint{((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F), 3};
    default:
      return CodePoint{((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                           ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F),
                       4};
  }
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = valid_sequence_length(text, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

bool is_valid_name_code_point(char32_t code_point, bool first) {
  if (code_point == U'$' || code_point == U'_') return true;
  const auto c = static_cast<UChar32>(code_point);
  if (first) return u_hasBinaryProperty(c, UCHAR_ID_START) != 0;
  return code_point == 0x200C || code_point == 0x200D ||
         u_hasBinaryProperty(c, UCHAR_ID_CONTINUE) != 0;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace platform::url
