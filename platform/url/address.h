// Absolute addresses parsed by the WHATWG URL Standard (url.whatwg.org).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform {

// Why a text is not an address; each kind has one fixed English description.
enum class AddressFailure : std::uint8_t {
  missing_scheme,             // no scheme and no base address to resolve against
  opaque_base,                // relative text against a base whose path is opaque
  host_missing,               // a scheme that needs a host, without one
  invalid_credentials,        // user info with nothing after the "@"
  port_out_of_range,          // port above 65535
  port_invalid,               // port with a character that is not a digit
  host_invalid_code_point,    // opaque host with a forbidden character
  domain_invalid_code_point,  // domain with a forbidden character after IDNA
  domain_to_ascii,            // IDNA (UTS #46) rejected the domain
  ipv4_invalid,               // a host that ends in a number but is no valid IPv4 address
  ipv6_invalid,               // a bracketed host that is no valid IPv6 address
  ipv6_unclosed,              // "[" without "]"
  too_long,                   // the text would exceed 4 GiB
  invalid_input,              // input the parser cannot take at all (state override misuse)
};

// An absolute address: its serialised text (href) plus the offsets of each component in it, so a
// copy is one string copy and each getter is a view into that text.
class ParsedAddress {
 public:
  // An empty value with no components; every getter gives "". Real addresses come from
  // parse_address.
  ParsedAddress() = default;

  std::string_view href() const { return text_; }
  std::string_view scheme() const;    // without ":"
  std::string_view username() const;  // percent-encoded as written
  std::string_view password() const;
  std::string_view hostname() const;  // serialised host, IPv6 in brackets; "" when none
  std::string_view port() const;      // "" when no explicit port
  std::string_view pathname() const;
  std::string_view search() const;  // without "?"; "" when none or empty
  std::string_view hash() const;    // without "#"; "" when none or empty
  bool has_opaque_path() const { return opaque_path_; }
  bool has_host() const { return host_present_; }        // an empty host counts as a host
  bool has_search() const { return query_at_ != NONE; }  // "?" present, even if empty
  bool has_hash() const { return fragment_at_ != NONE; }
  std::optional<std::uint16_t> port_number() const;
  // ASCII serialisation of the origin; "null" for opaque origins.
  std::string origin_text() const;

  friend bool operator==(const ParsedAddress& a, const ParsedAddress& b) {
    return a.text_ == b.text_;
  }

 private:
  friend struct AddressAccess;
  static constexpr std::uint32_t NONE = 0xffffffffu;

  std::string text_;
  std::uint32_t scheme_end_ = 0;  // index of ":"
  std::uint32_t username_start_ = 0;
  std::uint32_t username_end_ = 0;
  std::uint32_t password_start_ = 0;
  std::uint32_t password_end_ = 0;
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t path_start_ = 0;      // pathname begins here (after any "/." guard)
  std::uint32_t query_at_ = NONE;     // index of "?"
  std::uint32_t fragment_at_ = NONE;  // index of "#"
  std::int32_t port_ = -1;            // -1: no explicit port
  bool host_present_ = false;
  bool opaque_path_ = false;
};

// Parses `input` as an absolute address, resolving it against `base` when given (an empty
// ParsedAddress counts as no base). Any bytes are accepted; invalid UTF-8 reads as U+FFFD. The
// error text is address_error_text of the failure.
[[nodiscard]] Result<ParsedAddress> parse_address(std::string_view input,
                                                  const ParsedAddress* base = nullptr);

// Like parse_address, but says which rule failed.
[[nodiscard]] std::optional<AddressFailure> address_failure(std::string_view input,
                                                            const ParsedAddress* base = nullptr);

// The host as the parser wrote it (IPv6 in brackets), or none when the address has no host.
std::optional<std::string> address_host(const ParsedAddress& address);

// The explicit port, else the scheme's default (80 http/ws, 443 https/wss, 21 ftp), else none.
std::optional<std::uint16_t> address_port_or_default(const ParsedAddress& address);

// Sets the port as the URL API's port setter does: "" removes it, a port equal to the scheme's
// default is dropped, trailing non-digits are ignored. Fails (address unchanged) when the address
// cannot have a port or the text does not start with a valid port.
[[nodiscard]] Result<void> replace_address_port(ParsedAddress& address, std::string_view port);
[[nodiscard]] Result<void> replace_address_port(ParsedAddress& address, std::uint16_t port);

// The parser's own description of a failure, in plain English.
std::string_view address_error_text(AddressFailure failure);
// The description carried by a failed parse_address result.
std::string address_error_text(const Error& error);

// The last path segment as the parser writes it (escapes kept); "" for an opaque path, no
// segments, or a path ending in "/".
std::string address_last_segment(const ParsedAddress& address);

// True when scheme, host (both absent counts as equal) and port-or-default are equal.
bool same_origin(const ParsedAddress& a, const ParsedAddress& b);

// The URL API's setters. A value the setter rejects leaves the address as it was.
void set_address_href(ParsedAddress& address, std::string_view value);
void set_address_protocol(ParsedAddress& address, std::string_view value);
void set_address_username(ParsedAddress& address, std::string_view value);
void set_address_password(ParsedAddress& address, std::string_view value);
void set_address_host(ParsedAddress& address, std::string_view value);
void set_address_hostname(ParsedAddress& address, std::string_view value);
void set_address_port(ParsedAddress& address, std::string_view value);
void set_address_pathname(ParsedAddress& address, std::string_view value);
void set_address_search(ParsedAddress& address, std::string_view value);
void set_address_hash(ParsedAddress& address, std::string_view value);

}  // namespace platform
