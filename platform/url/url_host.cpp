// Host parsing and serialisation (section "host parsing"): domains through
// IDNA, IPv4 in all its number forms, IPv6, and opaque hosts of non-special schemes.
#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/utf8.h"
#include "platform/url/url_encode.h"
#include "platform/url/url_record.h"

namespace platform::url_detail {
namespace {

// Builds a byte-indexed lookup so each host check is a single table read; bytes 0x80 and above
// stay zero, so non-ASCII bytes are never flagged here.
constexpr std::array<std::uint8_t, 256> make_host_table() {
  // Bit 1: forbidden host code point; bit 2: forbidden domain code point.
  std::array<std::uint8_t, 256> table{};
  // The length 17 is given explicitly because the list begins with a NUL byte, which would
  // otherwise end the string_view at once; each listed byte gets 3, forbidden both as host and as
  // domain code point.
  for (char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) {
    table[static_cast<unsigned char>(c)] = 3;
  }
  // C0 controls, "%" and DEL are added as forbidden domain code points only, so the opaque-host
  // check in parse_host does not reject them.
  for (int c = 0; c <= 0x1f; ++c) table[static_cast<std::size_t>(c)] |= 2;
  table['%'] |= 2;
  table[0x7f] |= 2;
  return table;
}

constexpr std::array<std::uint8_t, 256> HOST_TABLE = make_host_table();

// Bit 1: forbidden domain code point; bit 2: needs the full domain path (escape or non-ASCII).
constexpr std::array<std::uint8_t, 256> make_ascii_domain_table() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t c = 0; c < 256; ++c) {
    if (HOST_TABLE[c] & 2) table[c] |= 1;
    // "%" and non-ASCII bytes get value 2 because they must first be percent-decoded or passed
    // through IDNA before any check is final; "%" therefore carries both values.
    if (c >= 0x80 || c == '%') table[c] |= 2;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> ASCII_DOMAIN_TABLE = make_ascii_domain_table();

// ASCII-only lower-casing; bytes outside A–Z map to themselves, so UTF-8 sequences pass through
// unchanged.
constexpr std::array<char, 256> make_lower_table() {
  std::array<char, 256> table{};
  for (std::size_t c = 0; c < 256; ++c) {
    table[c] = static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
  }
  return table;
}

constexpr std::array<char, 256> LOWER_TABLE = make_lower_table();

// These two read the separate values of HOST_TABLE: value 1 for opaque hosts, value 2 for domains
// after IDNA.
bool is_forbidden_host(unsigned char c) { return (HOST_TABLE[c] & 1) != 0; }
bool is_forbidden_domain(unsigned char c) { return (HOST_TABLE[c] & 2) != 0; }

// ---- IPv4 ----

// Parses one IPv4 part; false on failure. Values are capped so huge numbers stay out of range.
bool parse_ipv4_number(std::string_view input, std::uint64_t& value) {
  // An empty part fails, so "1..2" is rejected; a single trailing dot was already stripped by the
  // caller.
  if (input.empty()) return false;
  unsigned radix = 10;
  // A "0x" or "0X" prefix selects hex, and a leading "0" with more digits after it selects octal;
  // a lone "0" stays decimal. The rest may be empty after the prefix: "0x" parses as 0 because the
  // loop below never runs.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  value = 0;
  for (char ch : input) {
    const int c = static_cast<unsigned char>(ch);
    unsigned digit;
    if (radix == 16) {
      if (!is_ascii_hex(c)) return false;
      digit = static_cast<unsigned>(hex_value(c));
    } else {
      if (!is_ascii_digit(c)) return false;
      digit = static_cast<unsigned>(c - '0');
      // Rejects 8 and 9 in octal, so "08" fails while "010" gives 8.
      if (digit >= radix) return false;
    }
    value = value * radix + digit;
    // Saturating at 2^40 - 1 keeps value * 16 + 15 far below 2^64, and the capped value is still
    // above any limit parse_ipv4 accepts, so long digit strings fail there instead of wrapping.
    if (value > 0xffffffffffull) value = 0xffffffffffull;
  }
  return true;
}

// Tells whether a host must be read as IPv4: true when the last label, ignoring one trailing dot,
// is all decimal digits or a valid "0x" hex number. For example "a.b.12" and "a.0x1f" give true,
// while "a.b" and "1.a" give false.
bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);
  }
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) {
    if (!is_ascii_digit(static_cast<unsigned char>(c))) {
      all_digits = false;
      break;
    }
  }
  if (all_digits) return true;
  std::uint64_t ignored = 0;
  // Only the hex form is tested here; an octal-looking label such as "08" is all digits and
  // already returned true above, so it reaches parse_ipv4 and fails there.
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         parse_ipv4_number(last, ignored);
}

// Writes dotted-decimal text to out on success; on failure out is left untouched, because it is
// cleared only after every check has passed.
ParseOutcome parse_ipv4(std::string_view input, std::string& out) {
  // Only one trailing dot is dropped, so "1.2.3.4.." leaves an empty last part, which then fails.
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part =
        input.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // A fifth part fails before it is parsed, so at most four numbers are ever stored.
    if (count == 4) return AddressFailure::ipv4_invalid;
    if (!parse_ipv4_number(part, numbers[count])) return AddressFailure::ipv4_invalid;
    ++count;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Every part except the last must fit in one byte; the last part fills all the remaining bytes.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return AddressFailure::ipv4_invalid;
  }
  const std::uint64_t limit = 1ull << (8 * (5 - count));
  if (numbers[count - 1] >= limit) return AddressFailure::ipv4_invalid;
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  out.clear();
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xff);
    if (shift) out.push_back('.');
  }
  return std::nullopt;
}

// ---- IPv6 ----

ParseOutcome parse_ipv6(std::string_view input, std::string& out) {
  // Parses the text between the brackets into eight 16-bit pieces, then writes the canonical
  // bracketed form; the array starts zeroed, so compressed pieces need no filling.
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  // Holds the piece index at which "::" stood, or -1 while none has been seen.
  int compress = -1;
  std::size_t pointer = 0;
  const std::size_t n = input.size();
  // Reads past the end as -1, so the lookaheads below need no bounds test.
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };
  // A leading ":" is valid only as part of "::", which advances the piece index and marks
  // compression there.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return AddressFailure::ipv6_invalid;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return AddressFailure::ipv6_invalid;
    // A single colon after a piece is consumed below, so a ":" seen here is the second half of
    // "::"; a second "::" fails.
    if (at(pointer) == ':') {
      if (compress != -1) return AddressFailure::ipv6_invalid;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    // At most four hex digits form one piece; a fifth digit is left for the tests below, which
    // reject it.
    while (length < 4 && is_ascii_hex(at(pointer))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(pointer)));
      ++pointer;
      ++length;
    }
    // A "." shows that the digits just read begin an embedded IPv4 address, so the pointer backs
    // up to reread them as decimal; that address needs two free pieces, hence the index limit of
    // 6.
    if (at(pointer) == '.') {
      if (length == 0) return AddressFailure::ipv6_invalid;
      pointer -= static_cast<std::size_t>(length);
      if (piece_index > 6) return AddressFailure::ipv6_invalid;
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          // After the first number, each further number must follow a dot, and no more than four
          // numbers are allowed.
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return AddressFailure::ipv6_invalid;
          }
        }
        if (!is_ascii_digit(at(pointer))) return AddressFailure::ipv6_invalid;
        while (is_ascii_digit(at(pointer))) {
          const int number = at(pointer) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return AddressFailure::ipv6_invalid;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return AddressFailure::ipv6_invalid;
          ++pointer;
        }
        // Two decimal numbers are packed into one piece, high byte first, so "1.2" gives 0x0102.
        address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(
            address[static_cast<std::size_t>(piece_index)] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // Fewer than four numbers, as in "::1.2.3", fail; the IPv4 form always ends the address.
      if (numbers_seen != 4) return AddressFailure::ipv6_invalid;
      break;
    } else if (at(pointer) == ':') {
      ++pointer;
      // A single ":" at the very end, as in "1:", fails.
      if (at(pointer) == -1) return AddressFailure::ipv6_invalid;
    } else if (at(pointer) != -1) {
      return AddressFailure::ipv6_invalid;
    }
    address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // The pieces parsed after "::" are moved to the end of the array. For "1::2", piece 1 holds 2
  // and piece_index is 2, so one swap exchanges pieces 7 and 1, giving 1:0:0:0:0:0:0:2.
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[static_cast<std::size_t>(piece_index)],
                address[static_cast<std::size_t>(compress + swaps - 1)]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return AddressFailure::ipv6_invalid;
  }

  // Serialise: compress the first longest run of two or more zero pieces.
  int best_start = -1, best_length = 1;
  // The scan jumps i past each zero run, so every run is measured once; the strict comparison
  // keeps the earlier run when two runs are equally long.
  for (int i = 0; i < 8;) {
    if (address[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  out.clear();
  out.push_back('[');
  // ignore0 skips the zero pieces that the "::" stands for and is cleared by the first non-zero
  // piece after them.
  bool ignore0 = false;
  static constexpr char HEX[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    const std::uint16_t piece = address[static_cast<std::size_t>(i)];
    if (ignore0 && piece == 0) continue;
    ignore0 = false;
    if (best_start == i) {
      // A run at the start needs both colons; anywhere else the previous piece has already written
      // one, so [1,0,0,0,0,0,0,0] prints "[1::]".
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 15u;
      // Leading zero digits are dropped, but shift 0 always prints, so a zero piece is written as
      // "0".
      if (digit || started || shift == 0) {
        out.push_back(HEX[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return std::nullopt;
}

// ---- domains ----

struct UidnaCloser {
  // Lets unique_ptr release the processor through the ICU close function.
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The UTS #46 processor is immutable after creation and safe to share between threads.
const UIDNA* uts46() {
  // Created once, on first use, under C++ thread-safe static initialisation; if ICU fails to open
  // it, the pointer stays null for the rest of the process and every non-ASCII domain fails.
  static const std::unique_ptr<UIDNA, UidnaCloser> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return std::unique_ptr<UIDNA, UidnaCloser>(U_SUCCESS(status) ? made : nullptr);
  }();
  return idna.get();
}

// UTS #46 errors that the URL Standard does not treat as errors (CheckHyphens and
// VerifyDnsLength are off).
constexpr std::uint32_t IGNORED_IDNA_ERRORS =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Domain to ASCII (section "concept domain to ascii") of valid UTF-8.
ParseOutcome domain_to_ascii(std::string_view domain, std::string& out) {
  // When no byte is 0x80 or above, IDNA is skipped entirely.
  bool ascii = true;
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  out.clear();
  if (ascii) {
    // An all-ASCII domain is only lower-cased; IDNA cannot fail it.
    out.resize(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) out[i] = ascii_lower(domain[i]);
  } else {
    const UIDNA* idna = uts46();
    // ICU takes int32_t lengths, so longer input fails rather than being truncated.
    if (idna == nullptr || domain.size() > 0x7fffffff) return AddressFailure::domain_to_ascii;
    // The first buffer guesses twice the input length plus slack; on overflow ICU reports the
    // length it needs, and the single retry uses that length plus one.
    out.resize(domain.size() * 2 + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      const int32_t written =
          uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                 out.data(), static_cast<int32_t>(out.size()), &info, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        out.resize(static_cast<std::size_t>(written) + 1);
        continue;
      }
      if (U_FAILURE(status)) return AddressFailure::domain_to_ascii;
      // Only errors outside the ignored set fail the domain, so an empty label or a leading hyphen
      // on its own is accepted.
      if ((info.errors & ~IGNORED_IDNA_ERRORS) != 0) return AddressFailure::domain_to_ascii;
      out.resize(static_cast<std::size_t>(written));
      break;
    }
    if (out.empty()) return AddressFailure::domain_to_ascii;
  }
  if (out.empty()) return AddressFailure::domain_to_ascii;
  return std::nullopt;
}

}  // namespace

// Returns the serialised host in out, or a failure. The cases are tried in this order: bracketed
// IPv6, then an ASCII fast path for special schemes, then opaque hosts for non-special schemes,
// then percent-decoding followed by IDNA.
ParseOutcome parse_host(std::string_view input, bool is_opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    // "[" without a closing "]" fails, while "[]" passes empty text to parse_ipv6, which rejects
    // it because no pieces are found.
    if (input.back() != ']' || input.size() < 2) return AddressFailure::ipv6_unclosed;
    return parse_ipv6(input.substr(1, input.size() - 2), out);
  }
  if (!is_opaque) {
    // The common case: ASCII without escapes is only lower-cased and checked.
    out.resize(input.size());
    // seen ORs together the ASCII_DOMAIN_TABLE values of all bytes, while out receives the
    // lower-cased copy in the same pass.
    std::uint8_t seen = 0;
    char* const written = out.data();
    for (std::size_t i = 0; i < input.size(); ++i) {
      const auto c = static_cast<unsigned char>(input[i]);
      seen |= ASCII_DOMAIN_TABLE[c];
      written[i] = LOWER_TABLE[c];
    }
    // With no "%" and no non-ASCII byte, the lowered text already equals what domain_to_ascii
    // gives for ASCII, so only the forbidden, empty and IPv4 checks remain; otherwise out is
    // rebuilt by the slow path below.
    if ((seen & 2) == 0) {
      if (seen & 1) return AddressFailure::domain_invalid_code_point;
      if (out.empty()) return AddressFailure::domain_to_ascii;
      if (ends_in_a_number(out)) {
        std::string ipv4;
        if (auto failure = parse_ipv4(out, ipv4)) return failure;
        out = std::move(ipv4);
      }
      return std::nullopt;
    }
  }
  // Opaque hosts are neither decoded nor lower-cased: only forbidden host code points fail, and
  // the bytes in C0_CONTROL_SET are percent-encoded.
  if (is_opaque) {
    for (char c : input) {
      if (is_forbidden_host(static_cast<unsigned char>(c))) {
        return AddressFailure::host_invalid_code_point;
      }
    }
    out.clear();
    append_encoded(out, input, C0_CONTROL_SET);
    return std::nullopt;
  }

  // Percent-decode, then read the bytes as UTF-8 with replacement.
  std::string decoded_storage;
  std::string_view domain = input;
  bool needs_decoding = false;
  for (char c : input) {
    const auto b = static_cast<unsigned char>(c);
    // Input with neither "%" nor a non-ASCII byte is used as it stands, with no copy.
    if (b == '%' || b >= 0x80) {
      needs_decoding = true;
      break;
    }
  }
  if (needs_decoding) {
    std::string bytes;
    bytes.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
      const int c = static_cast<unsigned char>(input[i]);
      // Only a "%" followed by two hex digits is decoded; a lone or malformed "%" is kept and
      // later fails as a forbidden domain code point. For example "a%41" becomes "aA", which IDNA
      // then lowers to "aa".
      if (c == '%' && i + 2 < input.size() &&
          is_ascii_hex(static_cast<unsigned char>(input[i + 1])) &&
          is_ascii_hex(static_cast<unsigned char>(input[i + 2]))) {
        bytes.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(input[i + 1])) * 16 +
                                          hex_value(static_cast<unsigned char>(input[i + 2]))));
        i += 2;
      } else {
        bytes.push_back(static_cast<char>(c));
      }
    }
    decoded_storage.reserve(bytes.size());
    // Decoded bytes may form invalid UTF-8; they are turned into valid UTF-8 here because
    // domain_to_ascii requires it.
    append_valid_utf8(decoded_storage, bytes);
    domain = decoded_storage;
  }

  if (auto failure = domain_to_ascii(domain, out)) return failure;
  // The check runs on the IDNA output, so forbidden characters that come from decoding or mapping
  // are caught as well.
  for (char c : out) {
    if (is_forbidden_domain(static_cast<unsigned char>(c))) {
      return AddressFailure::domain_invalid_code_point;
    }
  }
  if (ends_in_a_number(out)) {
    std::string ipv4;
    if (auto failure = parse_ipv4(out, ipv4)) return failure;
    out = std::move(ipv4);
  }
  return std::nullopt;
}

}  // namespace platform::url_detail
