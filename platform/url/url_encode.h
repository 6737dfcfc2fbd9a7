// Percent-encode sets and character classes of the URL Standard
// (section "percent encoded bytes"), as byte tables.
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
  // Not encode sets: the path's segment ends, so one scan finds both kinds of stop.
  SLASH_STOP = 64,
  BACKSLASH_STOP = 128,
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
    if (c == '/') bits |= SLASH_STOP;
    if (c == '\\') bits |= BACKSLASH_STOP;
    table[static_cast<std::size_t>(c)] = bits;
  }
  return table;
}

inline constexpr std::array<std::uint8_t, 256> ENCODE_TABLE = make_encode_table();

// Characters that end or split a component, for table-driven scans.
enum CharClass : std::uint8_t {
  SLASH = 1,      // "/"
  BACKSLASH = 2,  // "\"
  QUESTION = 4,   // "?"
  HASH = 8,       // "#"
  AT = 16,        // "@"
  COLON = 32,     // ":"
  BRACKET = 64,   // "[" or "]"
  SPACE = 128,    // " "
};

constexpr std::array<std::uint8_t, 256> make_class_table() {
  std::array<std::uint8_t, 256> table{};
  table['/'] = SLASH;
  table['\\'] = BACKSLASH;
  table['?'] = QUESTION;
  table['#'] = HASH;
  table['@'] = AT;
  table[':'] = COLON;
  table['['] = BRACKET;
  table[']'] = BRACKET;
  table[' '] = SPACE;
  return table;
}

inline constexpr std::array<std::uint8_t, 256> CLASS_TABLE = make_class_table();

// The first index at or after `i` whose character is in `mask`, or `n`.
inline std::size_t scan_table(const std::array<std::uint8_t, 256>& table, const char* s,
                              std::size_t i, std::size_t n, std::uint8_t mask) {
  auto hit = [&](std::size_t k) { return (table[static_cast<unsigned char>(s[k])] & mask) != 0; };
  for (; i + 4 <= n; i += 4) {
    if (hit(i)) return i;
    if (hit(i + 1)) return i + 1;
    if (hit(i + 2)) return i + 2;
    if (hit(i + 3)) return i + 3;
  }
  while (i < n && !hit(i)) ++i;
  return i;
}

inline std::size_t scan_to(const char* s, std::size_t i, std::size_t n, std::uint8_t mask) {
  return scan_table(CLASS_TABLE, s, i, n, mask);
}

// The first index at or after `i` whose character has a bit of `mask` in ENCODE_TABLE, or `n`.
inline std::size_t scan_encode(const char* s, std::size_t i, std::size_t n, std::uint8_t mask) {
  return scan_table(ENCODE_TABLE, s, i, n, mask);
}

inline bool in_set(unsigned char c, EncodeSet set) { return (ENCODE_TABLE[c] & set) != 0; }

inline void append_percent_byte(std::string& out, unsigned char c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const char escaped[3] = {'%', HEX[c >> 4], HEX[c & 15]};
  out.append(escaped, 3);
}

// Appends `text` with every byte of `set` percent-encoded. The text is valid UTF-8, so encoding
// byte by byte is the same as UTF-8 percent-encoding each code point.
inline void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  const char* const s = text.data();
  const std::size_t n = text.size();
  std::size_t run = 0;
  while (true) {
    std::size_t i = run;
    while (i < n && (ENCODE_TABLE[static_cast<unsigned char>(s[i])] & set) == 0) ++i;
    out.append(s + run, i - run);
    if (i == n) return;
    append_percent_byte(out, static_cast<unsigned char>(s[i]));
    run = i + 1;
  }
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
