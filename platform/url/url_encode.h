// Percent-encode sets and character classes of the URL Standard
// (https://url.spec.whatwg.org/#percent-encoded-bytes), as byte tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::url_detail {

enum EncodeSet : std::uint8_t {
  C0_CONTROL_SET = 1,
  FRAGMENT_SET = 2,
  QUERY_SET = 4,
  SPECIAL_QUERY_SET = 8,
  PATH_SET = 16,
  USERINFO_SET = 32,
};

constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool c0 = c < 0x20 || c > 0x7e;
    const bool fragment = c0 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    const bool query = c0 || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    const bool special_query = query || c == '\'';
    const bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    const bool userinfo = path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                          c == '[' || c == '\\' || c == ']' || c == '|';
    std::uint8_t bits = 0;
    if (c0) bits |= C0_CONTROL_SET;
    if (fragment) bits |= FRAGMENT_SET;
    if (query) bits |= QUERY_SET;
    if (special_query) bits |= SPECIAL_QUERY_SET;
    if (path) bits |= PATH_SET;
    if (userinfo) bits |= USERINFO_SET;
    table[static_cast<std::size_t>(c)] = bits;
  }
  return table;
}

inline constexpr std::array<std::uint8_t, 256> ENCODE_TABLE = make_encode_table();

inline bool in_set(unsigned char c, EncodeSet set) { return (ENCODE_TABLE[c] & set) != 0; }

inline void append_percent_byte(std::string& out, unsigned char c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const char escaped[3] = {'%', HEX[c >> 4], HEX[c & 15]};
  out.append(escaped, 3);
}

// Appends `text` with every byte of `set` percent-encoded. The text is valid UTF-8, so encoding
// byte by byte is the same as UTF-8 percent-encoding each code point.
inline void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (in_set(c, set)) {
      out.append(text.data() + run, i - run);
      append_percent_byte(out, c);
      run = i + 1;
    }
  }
  out.append(text.data() + run, text.size() - run);
}

inline bool is_ascii_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex(int c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline int hex_value(int c) {
  if (is_ascii_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

}  // namespace platform::url_detail
