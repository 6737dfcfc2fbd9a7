/*
 * Splits a pattern string into tokens in one forward pass. Tokenizer::run reads the code point at
 * the current byte offset and picks the token kind from it. add records the token and moves the
 * offset past everything that token used. Names and regexp groups are scanned ahead before their
 * token is added, so a malformed one is reported at the offset of its ':' or '('. Under the
 * lenient policy a malformed construct becomes an invalid_character token covering only its
 * opening code point, and scanning resumes right after it; under the strict policy the first one
 * ends the run with an error.
 */
#include "platform/url/pattern_tokenizer.h"

#include <unicode/uchar.h>

namespace platform::url {
namespace {

class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run();

 private:
  // The token's index is the current offset index_, not value_at, so a name token points at its
  // ':' while its value starts after it; index_ then jumps to next.
  void add(TokenType type, std::size_t next, std::size_t value_at, std::size_t value_length) {
    tokens_.push_back(Token{type, index_, input_.substr(value_at, value_length)});
    index_ = next;
  }
  // False when the strict policy turns the error into a failure.
  bool tokenizing_error(std::size_t next, std::size_t value_at) {
    if (policy_ == TokenizePolicy::strict) return false;
    // Every caller passes the construct's opening code point, so the invalid token holds just that
    // code point and scanning restarts right after it.
    add(TokenType::invalid_character, next, value_at, next - value_at);
    return true;
  }
  Result<std::vector<Token>> failure() const {
    // index_ still points at the construct's first code point here, because nothing was added for
    // it.
    return Error{"invalid pattern text at offset " + std::to_string(index_),
                 ErrorKind::invalid_input};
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
        // A trailing backslash has nothing to escape.
        if (next == size) {
          if (!tokenizing_error(next, index_)) return failure();
          continue;
        }
        const CodePoint escaped = code_point_at(input_, next);
        // The value is only the escaped code point, and the offset moves past both it and the
        // backslash.
        add(TokenType::escaped_character, next + escaped.length, next, escaped.length);
        continue;
      }
      case U':': {
        std::size_t position = next;
        while (position < size) {
          const CodePoint c = code_point_at(input_, position);
          // The first code point is checked with first set to true; a scan that stops at once
          // leaves position equal to next, which means an empty name.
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
          // Group bodies must be ASCII, and a '?' right after the opening '(' is refused.
          if (c.value >= 0x80 || (position == next && c.value == U'?')) {
            error = true;
            break;
          }
          if (c.value == U'\\') {
            if (after == size || static_cast<unsigned char>(input_[after]) >= 0x80) {
              error = true;
              break;
            }
            // The escaped byte is known to be ASCII, so skipping one byte skips the whole escaped
            // character, and it can never open or close a group.
            position = after + 1;
            continue;
          }
          if (c.value == U')') {
            // depth counts open parentheses, starting with the outer one; on the matching ')'
            // position moves past it and the scan stops.
            if (--depth == 0) {
              position = after;
              break;
            }
          } else if (c.value == U'(') {
            ++depth;
            // A nested '(' must be followed by '?', so a group inside the body may not be a plain
            // capturing group.
            if (after == size || input_[after] != '?') {
              error = true;
              break;
            }
          }
          position = after;
        }
        // Reaching the end with groups still open means the group is unterminated.
        if (!error && depth != 0) error = true;
        // position is just past the closing ')', so one is subtracted: for "(a)" at offset 0, next
        // is 1, position is 3 and the value "a" has length 1. An empty "()" gives length 0 and is
        // an error.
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
  // The end token sits at the input size with an empty value and leaves index_ unchanged.
  add(TokenType::end, index_, index_, 0);
  return std::move(tokens_);
}

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

bool is_valid_name_code_point(char32_t code_point, bool first) {
  // '$' and '_' are allowed anywhere. Otherwise a first code point needs the Unicode ID_Start
  // property, and a later one needs ID_Continue or must be the zero-width non-joiner or joiner.
  if (code_point == U'$' || code_point == U'_') return true;
  const auto c = static_cast<UChar32>(code_point);
  if (first) return u_hasBinaryProperty(c, UCHAR_ID_START) != 0;
  return code_point == 0x200C || code_point == 0x200D ||
         u_hasBinaryProperty(c, UCHAR_ID_CONTINUE) != 0;
}

}  // namespace platform::url
