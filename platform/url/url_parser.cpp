// The basic URL parser (section "concept basic url parser"). The states follow
// the Standard; runs of ordinary characters are taken in one step instead of one at a time.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/utf8.h"
#include "platform/url/url_encode.h"
#include "platform/url/url_record.h"

namespace platform::url_detail {

// Packs speciality and default port into one int: 0 for non-special schemes, 1 for "file", and the
// default port plus one for the others, so "http" gives 81 for port 80. Matching is by exact
// bytes, so the scheme must already be lower-cased.
int special_scheme_code(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      return scheme == "ws" ? 81 : 0;
    case 3:
      if (scheme == "wss") return 444;
      if (scheme == "ftp") return 22;
      return 0;
    case 4:
      if (scheme == "http") return 81;
      if (scheme == "file") return 1;
      return 0;
    case 5:
      return scheme == "https" ? 444 : 0;
    default:
      return 0;
  }
}

// Returns -1 for "file" and for non-special schemes, the same value url.port holds when there is
// no port.
int default_port(std::string_view scheme) {
  const int code = special_scheme_code(scheme);
  return code > 1 ? code - 1 : -1;
}

namespace {

constexpr int END = -1;

// Accepts ":" or "|" as the second character; the normalised form below accepts only ":".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// A drive letter counts only when it is the whole rest of the input or is followed by "/", "\",
// "?" or "#"; "c:x" does not start with one.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Matches "." and its encoded form "%2e"; setting bit 0x20 makes the final letter match in either
// case.
bool is_single_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}

// A double dot is any pair of single dots, told apart by length: "..", ".%2e", "%2e." or "%2e%2e".
bool is_double_dot(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return (s[0] == '.' && is_single_dot(s.substr(1))) ||
             (s[3] == '.' && is_single_dot(s.substr(0, 3)));
    case 6:
      return is_single_dot(s.substr(0, 3)) && is_single_dot(s.substr(3));
    default:
      return false;
  }
}

// The first segment of a serialised list path.
std::string_view first_segment(std::string_view path) {
  // The path is stored serialised with a "/" before each segment, so "/C:/x" yields "C:".
  if (path.empty()) return {};
  const std::size_t next = path.find('/', 1);
  return path.substr(1, next == std::string_view::npos ? std::string_view::npos : next - 1);
}

// Removes the last segment by cutting at its "/", so "/a/b" becomes "/a"; a file path made only of
// a normalised drive letter, such as "/C:", is kept.
void shorten_path(UrlRecord& url) {
  if (url.path.empty()) return;
  const std::size_t last = url.path.rfind('/');
  if (url.scheme == "file" && last == 0 &&
      is_normalized_windows_drive_letter(first_segment(url.path))) {
    return;
  }
  url.path.resize(last);
}

bool includes_credentials(const UrlRecord& url) {
  return !url.username.empty() || !url.password.empty();
}

// Makes the input fit for the state machine: valid UTF-8, no leading or trailing C0 control or
// space (without a state override), no ASCII tab or newline.
std::string_view clean_input(std::string_view input, bool trim, std::string& storage) {
  // Eight bytes at a time: any byte with its high bit set, and any control character (tab, LF
  // and CR are control characters; only when there are any are they looked for one by one).
  constexpr std::uint64_t ONES = 0x0101010101010101ull;
  constexpr std::uint64_t HIGHS = 0x8080808080808080ull;
  std::uint64_t all_bits = 0;
  std::uint64_t controls = 0;
  std::size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, input.data() + i, 8);
    all_bits |= word;
    // For each byte below 0x20 the subtraction borrows into that byte's high bit, and ~word masks
    // out bytes that already had it set. Borrows can flag a neighbouring byte too, but only when a
    // real one is present, so controls is non-zero exactly when some byte is below 0x20. Tab 0x09
    // gives 0xE9 & 0xF6, high bit set; "A" 0x41 gives 0x21 & 0xBE, high bit clear.
    controls |= (word - ONES * 0x20) & ~word & HIGHS;
  }
  if (i < input.size()) {
    // The tail, padded with spaces, which match neither test.
    std::uint64_t word = ONES * ' ';
    std::memcpy(&word, input.data() + i, input.size() - i);
    all_bits |= word;
    controls |= (word - ONES * 0x20) & ~word & HIGHS;
  }
  // Pure ASCII input skips UTF-8 validation entirely.
  const bool ascii = (all_bits & HIGHS) == 0;
  bool has_tab_or_newline = false;
  // The byte-by-byte search runs only when some control byte was found.
  if (controls != 0) {
    for (char c : input) {
      if (c == '\t' || c == '\n' || c == '\r') {
        has_tab_or_newline = true;
        break;
      }
    }
  }
  if (!ascii) {
    std::string valid;
    valid.reserve(input.size());
    append_valid_utf8(valid, input);
    // storage is used only when validation changed bytes; otherwise input still points at the
    // caller's text.
    if (valid.size() != input.size() || valid != input) {
      storage = std::move(valid);
      input = storage;
    }
  }
  // Trimming removes every byte up to 0x20, that is C0 controls and space; it is skipped under a
  // state override.
  if (trim) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
      input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
      input.remove_suffix(1);
    }
  }
  // Tab and newline removal runs after trimming and covers the whole remaining input, its middle
  // included.
  if (has_tab_or_newline) {
    std::string stripped;
    stripped.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') stripped.push_back(c);
    }
    storage = std::move(stripped);
    input = storage;
  }
  return input;
}

}  // namespace

// Parses raw_input into url, resolving relative input against base. With state_override the
// caller's url is changed in place, and the function returns once the overridden component is set;
// some unacceptable values return success and leave url unchanged. Each case either handles one
// character or consumes a whole run and sets p to the character that stopped it.
ParseOutcome basic_parse(std::string_view raw_input, const UrlRecord* base, UrlRecord& url,
                         State state_override) {
  std::string storage;
  const bool override = state_override != State::none;
  const std::string_view input = clean_input(raw_input, !override, storage);
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(input.size());
  // at returns END beyond either end, so states can look ahead without bounds checks.
  auto at = [&](std::ptrdiff_t i) -> int {
    return (i >= 0 && i < n) ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) : END;
  };
  auto rest = [&](std::ptrdiff_t i) -> std::string_view {
    return i >= n ? std::string_view() : input.substr(static_cast<std::size_t>(i));
  };

  const char* const s = input.data();
  const auto size = input.size();
  auto upos = [](std::ptrdiff_t i) { return static_cast<std::size_t>(i); };
  auto spos = [](std::size_t i) { return static_cast<std::ptrdiff_t>(i); };
  State state = override ? state_override : State::scheme_start;
  std::string buffer;
  // special starts from whatever scheme url already holds, which matters under an override; later
  // it follows each scheme that gets set.
  bool special = is_special(url.scheme);
  std::ptrdiff_t p = 0;

  // p advances after every state. A state that steps p back makes the next state see the same
  // character again, and a state that sets p to the end of a run lets the increment step past the
  // terminator.
  for (;; ++p) {
    int c = at(p);
    switch (state) {
      case State::scheme_start:
        if (is_ascii_alpha(c)) {
          buffer.push_back(ascii_lower(static_cast<char>(c)));
          state = State::scheme;
        } else if (!override) {
          state = State::no_scheme;
          // Without a leading letter, the same character is retried in the no-scheme state.
          --p;
        } else {
          return AddressFailure::invalid_input;
        }
        break;

      case State::scheme: {
        {
          // Takes the whole run of scheme characters at once; buffer already holds the first
          // letter from scheme start.
          std::ptrdiff_t q = p;
          while (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
            c = at(++q);
          }
          const std::size_t start = buffer.size();
          buffer.append(s + p, upos(q - p));
          for (std::size_t k = start; k < buffer.size(); ++k) buffer[k] = ascii_lower(buffer[k]);
          p = q;
        }
        if (c == ':') {
          const bool buffer_special = is_special(buffer);
          if (override) {
            // Under an override, a switch between special and non-special schemes, a switch to
            // "file" while credentials or a port are present, or a switch away from "file" with an
            // empty host leaves url untouched but still succeeds.
            if (special != buffer_special) return std::nullopt;
            if ((includes_credentials(url) || url.port != -1) && buffer == "file") {
              return std::nullopt;
            }
            if (url.scheme == "file" && url.has_host && url.host.empty()) return std::nullopt;
          }
          url.scheme = std::move(buffer);
          buffer.clear();
          special = buffer_special;
          if (override) {
            // A port equal to the new scheme's default is dropped, so port 443 goes away after a
            // change to "https".
            if (url.port != -1 && url.port == default_port(url.scheme)) url.port = -1;
            return std::nullopt;
          }
          if (url.scheme == "file") {
            state = State::file;
          } else if (special && base != nullptr && base->scheme == url.scheme) {
            state = State::special_relative_or_authority;
          } else if (special) {
            state = State::special_authority_slashes;
          } else if (at(p + 1) == '/') {
            state = State::path_or_authority;
            ++p;
          } else {
            url.opaque_path = true;
            url.path.clear();
            state = State::opaque_path;
          }
        } else if (!override) {
          buffer.clear();
          state = State::no_scheme;
          // On a non-scheme character the whole input is reread from the start as a reference
          // without a scheme; p = -1 becomes 0 after the increment.
          p = -1;
        } else {
          return AddressFailure::invalid_input;
        }
        break;
      }

      case State::no_scheme:
        if (base == nullptr) return AddressFailure::missing_scheme;
        // A base with an opaque path can only take a fragment-only reference such as "#x".
        if (base->opaque_path && c != '#') return AddressFailure::opaque_base;
        if (base->opaque_path) {
          url.scheme = base->scheme;
          special = is_special(url.scheme);
          url.path = base->path;
          url.opaque_path = true;
          url.query = base->query;
          url.has_query = base->has_query;
          url.fragment.clear();
          url.has_fragment = true;
          state = State::fragment;
        } else if (base->scheme != "file") {
          state = State::relative;
          --p;
        } else {
          state = State::file;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;

      // base is non-null here, because this state is reached only from no_scheme after its null
      // check or from special_relative_or_authority, which needs a base.
      case State::relative:
        url.scheme = base->scheme;
        special = is_special(url.scheme);
        if (c == '/' || (special && c == '\\')) {
          state = State::relative_slash;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.has_host = base->has_host;
          url.port = base->port;
          url.path = base->path;
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          url.has_query = base->has_query;
          if (c == '?') {
            url.query.clear();
            url.has_query = true;
            state = State::query;
          } else if (c == '#') {
            url.fragment.clear();
            url.has_fragment = true;
            state = State::fragment;
          } else if (c != END) {
            url.query.clear();
            url.has_query = false;
            shorten_path(url);
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        if (special && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          // A single slash keeps the base authority but not its path.
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.has_host = base->has_host;
          url.port = base->port;
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        // Both branches end by ignoring slashes; when "//" is missing the character is reread
        // there, so "http:example.com" still gets a host.
        if (c == '/' && at(p + 1) == '/') {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::special_authority_ignore_slashes;
          --p;
        }
        break;

      // Any number of "/" and "\" characters is skipped before the authority.
      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority: {
        // The authority runs to the first "/", "?", "#" (or "\" when special); user info ends at
        // its last "@", and each earlier "@" is part of the user info.
        const std::uint8_t ends = SLASH | QUESTION | HASH | (special ? BACKSLASH : 0);
        std::ptrdiff_t last_at = -1;
        std::size_t e = upos(p);
        while (true) {
          e = scan_to(s, e, size, ends | AT);
          if (e < size && s[e] == '@') {
            // The post-increment moves past the "@" so the next scan does not stop on it again.
            last_at = spos(e++);
            continue;
          }
          break;
        }
        const std::ptrdiff_t end = spos(e);
        if (last_at >= 0) {
          const std::string_view userinfo =
              input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(last_at - p));
          // Only the first ":" splits username from password; later colons stay in the password
          // and go through the same encoding.
          const std::size_t colon = userinfo.find(':');
          append_encoded(url.username, userinfo.substr(0, colon), USERINFO_SET);
          if (colon != std::string_view::npos) {
            append_encoded(url.password, userinfo.substr(colon + 1), USERINFO_SET);
          }
          if (last_at + 1 == end) return AddressFailure::invalid_credentials;
          // p sits on the last "@", so the host state starts right after it; without credentials p
          // steps back so that the host starts at the current character.
          p = last_at;
        } else {
          --p;
        }
        state = State::host;
        break;
      }

      case State::host:
      case State::hostname: {
        // File URLs read their host in the file host state, which also handles "localhost".
        if (override && url.scheme == "file") {
          --p;
          state = State::file_host;
          break;
        }
        bool inside_brackets = false;
        bool colon = false;
        const std::uint8_t ends = SLASH | QUESTION | HASH | (special ? BACKSLASH : 0);
        std::size_t e = upos(p);
        while (true) {
          e = scan_to(s, e, size, ends | COLON | BRACKET);
          if (e == size || (CLASS_TABLE[static_cast<unsigned char>(s[e])] & ends)) break;
          // Colons inside brackets belong to an IPv6 address; the first colon outside them ends
          // the host and starts the port.
          if (s[e] == ':' && !inside_brackets) {
            colon = true;
            break;
          }
          if (s[e] == '[') inside_brackets = true;
          if (s[e] == ']') inside_brackets = false;
          ++e;
        }
        const std::ptrdiff_t q = spos(e);
        const std::string_view host_text =
            input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(q - p));
        if (colon) {
          if (host_text.empty()) return AddressFailure::host_missing;
          // The hostname override may not set a port, so "host:1" is rejected.
          if (state_override == State::hostname) return AddressFailure::invalid_input;
          std::string host;
          if (auto failure = parse_host(host_text, !special, host)) return failure;
          url.host = std::move(host);
          url.has_host = true;
          state = State::port;
          p = q;
        } else {
          // p sits on the last host character, so the next step begins at the terminator.
          p = q - 1;
          if (special && host_text.empty()) return AddressFailure::host_missing;
          // Under an override, emptying the host while credentials or a port remain leaves url
          // unchanged.
          if (override && host_text.empty() && (includes_credentials(url) || url.port != -1)) {
            return std::nullopt;
          }
          std::string host;
          if (auto failure = parse_host(host_text, !special, host)) return failure;
          url.host = std::move(host);
          url.has_host = true;
          state = State::path_start;
          if (override) return std::nullopt;
        }
        break;
      }

      case State::port: {
        std::ptrdiff_t q = p;
        std::uint32_t value = 0;
        // The limit is checked after every digit, so the value never exceeds 655359 and cannot
        // overflow; "65536" fails on its last digit.
        while (is_ascii_digit(at(q))) {
          value = value * 10 + static_cast<std::uint32_t>(at(q) - '0');
          if (value > 65535) return AddressFailure::port_out_of_range;
          ++q;
        }
        const int d = at(q);
        // Under an override the digits may end at any character, so "8080abc" sets port 8080;
        // without one the port must end at a terminator.
        if (d == END || d == '/' || d == '?' || d == '#' || (special && d == '\\') || override) {
          if (q != p) {
            const int port = static_cast<int>(value);
            url.port = port == default_port(url.scheme) ? -1 : port;
            if (override) return std::nullopt;
          }
          // Under an override, input that does not start with a digit fails.
          if (override) return AddressFailure::port_invalid;
          state = State::path_start;
          p = q - 1;
        } else {
          return AddressFailure::port_invalid;
        }
        break;
      }

      case State::file:
        // Every file URL is special and has a host, starting empty; input that does not begin with
        // a slash copies host, path and query from a file base.
        url.scheme = "file";
        special = true;
        url.host.clear();
        url.has_host = true;
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base != nullptr && base->scheme == "file") {
          url.host = base->host;
          url.has_host = base->has_host;
          url.path = base->path;
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          url.has_query = base->has_query;
          if (c == '?') {
            url.query.clear();
            url.has_query = true;
            state = State::query;
          } else if (c == '#') {
            url.fragment.clear();
            url.has_fragment = true;
            state = State::fragment;
          } else if (c != END) {
            url.query.clear();
            url.has_query = false;
            // A drive letter in the input replaces the base path entirely instead of being
            // resolved against it.
            if (!starts_with_windows_drive_letter(rest(p))) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base != nullptr && base->scheme == "file") {
            url.host = base->host;
            url.has_host = base->has_host;
            if (!starts_with_windows_drive_letter(rest(p)) && !base->opaque_path &&
                is_normalized_windows_drive_letter(first_segment(base->path))) {
              url.path.push_back('/');
              url.path.append(first_segment(base->path));
            }
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host: {
        const std::ptrdiff_t q =
            spos(scan_to(s, upos(p), size, SLASH | BACKSLASH | QUESTION | HASH));
        const std::string_view host_text =
            input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(q - p));
        p = q - 1;
        if (!override && is_windows_drive_letter(host_text)) {
          // The drive letter quirk: the text is the first path segment, not a host.
          buffer.assign(host_text);
          state = State::path;
        } else if (host_text.empty()) {
          url.host.clear();
          url.has_host = true;
          if (override) return std::nullopt;
          state = State::path_start;
        } else {
          std::string host;
          if (auto failure = parse_host(host_text, !special, host)) return failure;
          // "localhost" is stored as the empty host.
          if (host == "localhost") host.clear();
          url.host = std::move(host);
          url.has_host = true;
          if (override) return std::nullopt;
          state = State::path_start;
        }
        break;
      }

      case State::path_start:
        // For special schemes a leading "/" or "\" is consumed here; any other character is reread
        // in the path state, which adds the "/" itself.
        if (special) {
          state = State::path;
          if (c != '/' && c != '\\') --p;
        } else if (!override && c == '?') {
          url.query.clear();
          url.has_query = true;
          state = State::query;
        } else if (!override && c == '#') {
          url.fragment.clear();
          url.has_fragment = true;
          state = State::fragment;
        } else if (c != END) {
          state = State::path;
          if (c != '/') --p;
        } else if (override && !url.has_host) {
          url.path.push_back('/');
        }
        break;

      case State::path: {
        // Take the whole segment at once, written straight into the path.
        // One scan stops at both the segment's end and characters to encode ("?" and "#" are
        // in the path set, and end the segment unless a state override is given).
        const std::size_t segment_at = url.path.size();
        // Every segment is written with a leading "/", and segment_at records where that "/" went,
        // so "." and ".." can be removed afterwards by resizing.
        url.path.push_back('/');
        url.path.append(buffer);  // a drive letter carried over from the file host state
        buffer.clear();
        const std::uint8_t stops = PATH_SET | SLASH_STOP | (special ? BACKSLASH_STOP : 0);
        std::size_t e = upos(p);
        while (true) {
          const std::size_t run = e;
          e = scan_encode(s, e, size, stops);
          url.path.append(s + run, e - run);
          if (e == size) break;
          const char d = s[e];
          if (d == '/' || d == '\\' || (!override && (d == '?' || d == '#'))) break;
          append_percent_byte(url.path, static_cast<unsigned char>(d));
          ++e;
        }
        const std::ptrdiff_t q = spos(e);
        // p now sits on the terminator, so the increment after the switch consumes a "/" and the
        // next path step starts the next segment.
        p = q;
        c = at(p);
        const bool slash = c == '/' || (special && c == '\\');
        const std::string_view segment = std::string_view(url.path).substr(segment_at + 1);
        // The length tests keep the dot checks cheap for ordinary segments. ".." removes itself
        // and the segment before it, and when no slash follows an empty final segment is added:
        // "/a/b" followed by a final ".." gives "/a/".
        if (segment.size() <= 6 && is_double_dot(segment)) {
          url.path.resize(segment_at);
          shorten_path(url);
          if (!slash) url.path.push_back('/');
        } else if (segment.size() <= 3 && is_single_dot(segment)) {
          url.path.resize(segment_at);
          if (!slash) url.path.push_back('/');
        } else if (segment_at == 0 && url.scheme == "file" && is_windows_drive_letter(segment)) {
          // Index 2 is the second character of the first segment, so "/c|" becomes "/c:".
          url.path[2] = ':';
        }
        if (c == '?') {
          url.query.clear();
          url.has_query = true;
          state = State::query;
        } else if (c == '#') {
          url.fragment.clear();
          url.has_fragment = true;
          state = State::fragment;
        }
        break;
      }

      case State::opaque_path: {
        // The opaque path runs up to "?", "#" or a space; spaces are handled one at a time below.
        const std::ptrdiff_t q = spos(scan_to(s, upos(p), size, QUESTION | HASH | SPACE));
        if (q > p) {
          append_encoded(url.path,
                         input.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(q - p)),
                         C0_CONTROL_SET);
        }
        p = q;
        c = at(p);
        if (c == '?') {
          url.query.clear();
          url.has_query = true;
          state = State::query;
        } else if (c == '#') {
          url.fragment.clear();
          url.has_fragment = true;
          state = State::fragment;
        } else if (c == ' ') {
          // A space right before the query or fragment would otherwise be lost to trimming.
          const int next = at(p + 1);
          if (next == '?' || next == '#') {
            url.path.append("%20");
          } else {
            url.path.push_back(' ');
          }
        }
        break;
      }

      case State::query: {
        // "#" is in both query sets, so one scan finds the end and what to encode.
        const std::uint8_t stops = special ? SPECIAL_QUERY_SET : QUERY_SET;
        std::size_t e = upos(p);
        while (true) {
          const std::size_t run = e;
          e = scan_encode(s, e, size, stops);
          url.query.append(s + run, e - run);
          // Under an override "#" does not end the query and is percent-encoded into it.
          if (e == size || (!override && s[e] == '#')) break;
          append_percent_byte(url.query, static_cast<unsigned char>(s[e]));
          ++e;
        }
        p = spos(e);
        if (at(p) == '#') {
          url.fragment.clear();
          url.has_fragment = true;
          state = State::fragment;
        }
        break;
      }

      case State::fragment:
        // The fragment takes everything that is left, encoded in a single call.
        if (p < n) {
          append_encoded(url.fragment, input.substr(static_cast<std::size_t>(p)), FRAGMENT_SET);
          p = n;
        }
        break;

      case State::none:
        return AddressFailure::invalid_input;
    }
    // Parsing ends after the state that saw END or consumed the last character; a state that
    // stepped back at the end first hands END to the next state.
    if (p >= n) break;
  }
  return std::nullopt;
}

}  // namespace platform::url_detail
