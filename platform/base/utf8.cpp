/*
 * Validates, decodes, repairs and encodes UTF-8, with one shared rule for what a well-formed
 * sequence is. lead_of maps a lead byte to the number of continuation bytes it needs and the
 * narrower range its first continuation byte must fall in, and continuation_run counts how many
 * such bytes actually follow. utf8_sequence_length combines the two, and code_point_at and
 * is_valid_utf8 build on it. append_valid_utf8 uses the run count directly, so that each broken
 * sequence consumes exactly its maximal subpart. append_utf8 goes the other way, from a code point
 * to bytes.
 */
#include "platform/base/utf8.h"

namespace platform {
namespace {

// The UTF-8 encoding of U+FFFD, appended once for each ill-formed subpart.
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The number of continuation bytes a lead byte announces and the range its first continuation
// byte must lie in (the ranges rule out overlong forms, surrogates and values past U+10FFFF);
// need 0 for a byte that leads no sequence.
struct Lead {
  std::size_t need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Lead lead_of(unsigned char c) {
  // C0 and C1 are left out because they could only encode values below 0x80, which are overlong
  // forms.
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
  // E0 followed by 80..9F would encode a value that fits in two bytes. E0 and ED must be tested
  // before the general E1..EF range so that their narrower ranges apply.
  if (c == 0xE0) return {2, 0xA0, 0xBF};
  // ED followed by A0..BF would encode the surrogates D800..DFFF.
  if (c == 0xED) return {2, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {2, 0x80, 0xBF};
  // F0 followed by 80..8F would be overlong.
  if (c == 0xF0) return {3, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF};
  // F4 is limited to 80..8F so that the value stays at or below 10FFFF.
  if (c == 0xF4) return {3, 0x80, 0x8F};
  // Stray continuation bytes 80..BF, C0, C1 and F5..FF lead no sequence.
  return {};
}

// How many bytes after the lead at `at` continue its sequence (at most lead.need).
std::size_t continuation_run(std::string_view text, std::size_t at, Lead lead) {
  std::size_t seen = 0;
  // The run also stops at the end of text, so a truncated sequence yields fewer than need.
  while (seen < lead.need && at + 1 + seen < text.size()) {
    const auto c = static_cast<unsigned char>(text[at + 1 + seen]);
    if (c < lead.low || c > lead.high) break;
    // Only the first continuation byte has the narrowed range; the later ones take the full
    // 80..BF. For example, with ED 9F BF the byte 9F passes 80..9F, then BF passes 80..BF, so seen
    // is 2.
    lead.low = 0x80;
    lead.high = 0xBF;
    ++seen;
  }
  return seen;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  // `at` must be below text.size(); nothing here checks it.
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return 1;
  const Lead lead = lead_of(c);
  // A partial run counts as no sequence, just like a byte that leads none.
  if (lead.need == 0 || continuation_run(text, at, lead) != lead.need) return 0;
  return lead.need + 1;
}

CodePoint code_point_at(std::string_view text, std::size_t at) {
  const std::size_t length = utf8_sequence_length(text, at);
  // An ill-formed start advances a single byte, so a loop over the text resynchronises at the very
  // next byte.
  if (length == 0) return CodePoint{0xFFFD, 1};
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[at + i]));
  };
  if (length == 1) return CodePoint{byte(0), 1};
  // The mask keeps the lead's payload bits: 0x7F>>2 is 0x1F, 0x7F>>3 is 0x0F and 0x7F>>4 is 0x07.
  // For example, C3 A9 gives (0x03<<6)|0x29 = 0xE9.
  char32_t value = byte(0) & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3Fu);
  return CodePoint{value, length};
}

bool is_valid_utf8(std::string_view text) {
  // Empty text is valid. The first sequence that is not well-formed ends the scan with false.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

void append_valid_utf8(std::string& out, std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++at;
      continue;
    }
    const Lead lead = lead_of(c);
    // A byte that leads nothing consumes only itself, so seen stays 0.
    const std::size_t seen = lead.need == 0 ? 0 : continuation_run(bytes, at, lead);
    if (lead.need != 0 && seen == lead.need) {
      out.append(bytes.substr(at, seen + 1));
    } else {
      out.append(REPLACEMENT);
    }
    // A failed run replaces the lead and its valid continuation prefix with one U+FFFD; the byte
    // that broke the run is then examined afresh. For example, E0 A0 41 gives U+FFFD then "A".
    at += seen + 1;
  }
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  // This is only a first guess: each lone bad byte grows to three bytes.
  out.reserve(bytes.size());
  append_valid_utf8(out, bytes);
  return out;
}

// `c` must be a scalar value. The value is not range-checked, and anything at or above 0x10000
// takes the four-byte branch.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For example, 0xE9 gives C3 A9.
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

}  // namespace platform
