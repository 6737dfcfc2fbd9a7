// The URL record the parser works on, and the parser's entry points inside the address layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url/address.h"

namespace platform::url_detail {

// A URL record (section "concept url") with the host already serialised and the
// path kept in its serialised form: "/a/b" for the list ["a", "b"], "" for the empty list, the
// text itself for an opaque path.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;
  std::string path;
  std::string query;
  std::string fragment;
  std::int32_t port = -1;
  bool has_host = false;
  bool opaque_path = false;
  bool has_query = false;
  bool has_fragment = false;
};

// The parser's states that a state override may name.
enum class State : std::uint8_t {
  none,
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  hostname,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// What a run of the parser ended with: success, or the failure kind.
using ParseOutcome = std::optional<AddressFailure>;

// The basic URL parser. Without a state override, `url` must be a fresh record; with one, `url`
// is modified in place and a failure may leave it partly changed (callers work on a copy).
ParseOutcome basic_parse(std::string_view input, const UrlRecord* base, UrlRecord& url,
                         State state_override = State::none);

// The host parser: writes the serialised host to `out`.
ParseOutcome parse_host(std::string_view input, bool is_opaque, std::string& out);

// 0 when the scheme is not special; else its default port + 1 (so "file" gives 1: no port).
int special_scheme_code(std::string_view scheme);
inline bool is_special(std::string_view scheme) { return special_scheme_code(scheme) != 0; }
// The scheme's default port, or -1.
int default_port(std::string_view scheme);

// Builds the address from a record, and the record back from an address.
ParsedAddress to_address(const UrlRecord& url);
// False when the record's text would not fit the address's 32-bit offsets.
bool fits_in_address(const UrlRecord& url);
UrlRecord to_record(const ParsedAddress& address);

}  // namespace platform::url_detail
