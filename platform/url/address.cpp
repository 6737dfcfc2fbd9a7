// ParsedAddress: serialisation into one text with component offsets, getters, origin, and the
// free functions the shell uses.
#include "platform/url/address.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/url/url_encode.h"
#include "platform/url/url_record.h"

namespace platform {

// The record's view of the address's private fields.
struct AddressAccess {
  // The serialised length of a record, the one allocation of its address.
  static std::size_t serialised_size(const url_detail::UrlRecord& url) {
    std::size_t size = url.scheme.size() + 1 + url.path.size();
    if (url.has_host) {
      size += 2 + url.username.size() + url.host.size();
      if (!url.password.empty()) size += 1 + url.password.size();
      if (!url.username.empty() || !url.password.empty()) size += 1;
      if (url.port != -1) size += 6;
    } else {
      size += 2;
    }
    if (url.has_query) size += 1 + url.query.size();
    if (url.has_fragment) size += 1 + url.fragment.size();
    return size;
  }

  // Writes every component into the pre-sized buffer through a raw pointer and records each start
  // or end offset as it goes. The offsets are uint32, which fits_in_address makes sure are enough.
  static ParsedAddress build(const url_detail::UrlRecord& url) {
    ParsedAddress a;
    std::string& t = a.text_;
    t.resize(serialised_size(url));
    char* const start = t.data();
    char* out = start;
    auto put = [&out](std::string_view part) {
      if (!part.empty()) std::memcpy(out, part.data(), part.size());
      out += part.size();
    };
    auto here = [&] { return static_cast<std::uint32_t>(out - start); };
    put(url.scheme);
    a.scheme_end_ = here();
    *out++ = ':';
    if (url.has_host) {
      put("//");
      a.username_start_ = here();
      put(url.username);
      a.username_end_ = here();
      // The ':' is written only for a non-empty password. So password_start_ lies just past the
      // ':' when there is one, and equals username_end_ when there is none.
      if (!url.password.empty()) *out++ = ':';
      a.password_start_ = here();
      put(url.password);
      a.password_end_ = here();
      if (!url.username.empty() || !url.password.empty()) *out++ = '@';
      a.host_start_ = here();
      put(url.host);
      a.host_end_ = here();
      // The digits are produced least significant first, then copied out in reverse. For example,
      // 8080 is stored as '0','8','0','8' and written as "8080".
      if (url.port != -1) {
        *out++ = ':';
        char digits[8];
        int count = 0;
        int port = url.port;
        do {
          digits[count++] = static_cast<char>('0' + port % 10);
          port /= 10;
        } while (port != 0);
        while (count > 0) *out++ = digits[--count];
      }
    } else {
      // All user and host offsets collapse to one point, so those getters return empty views.
      a.username_start_ = a.username_end_ = a.password_start_ = a.password_end_ = here();
      a.host_start_ = a.host_end_ = here();
      // Without a host, a path starting with an empty segment would read back as a host.
      if (!url.opaque_path && url.path.size() > 1 && url.path[0] == '/' && url.path[1] == '/') {
        put("/.");
      }
    }
    a.path_start_ = here();
    put(url.path);
    if (url.has_query) {
      a.query_at_ = here();
      *out++ = '?';
      put(url.query);
    }
    if (url.has_fragment) {
      a.fragment_at_ = here();
      *out++ = '#';
      put(url.fragment);
    }
    // Trims the buffer to the bytes actually written, because serialised_size may over-reserve.
    t.resize(static_cast<std::size_t>(out - start));
    a.port_ = url.port;
    a.host_present_ = url.has_host;
    a.opaque_path_ = url.opaque_path;
    return a;
  }

  // The reverse of build: it rebuilds a record from the getters and flags. The setters edit this
  // record and the parse functions use it as a base.
  static url_detail::UrlRecord record(const ParsedAddress& a) {
    url_detail::UrlRecord url;
    url.scheme = a.scheme();
    url.username = a.username();
    url.password = a.password();
    url.has_host = a.host_present_;
    url.host = a.hostname();
    url.port = a.port_;
    url.path = a.pathname();
    url.opaque_path = a.opaque_path_;
    url.has_query = a.query_at_ != ParsedAddress::NONE;
    url.query = a.search();
    url.has_fragment = a.fragment_at_ != ParsedAddress::NONE;
    url.fragment = a.hash();
    return url;
  }
};

namespace url_detail {
ParsedAddress to_address(const UrlRecord& url) { return AddressAccess::build(url); }
bool fits_in_address(const UrlRecord& url) {
  // The check is strict, so every offset stays below the NONE sentinel and never collides with it.
  return AddressAccess::serialised_size(url) < 0xffffffffu;
}
UrlRecord to_record(const ParsedAddress& address) { return AddressAccess::record(address); }
}  // namespace url_detail

std::string_view ParsedAddress::scheme() const {
  return std::string_view(text_).substr(0, scheme_end_);
}
std::string_view ParsedAddress::username() const {
  return std::string_view(text_).substr(username_start_, username_end_ - username_start_);
}
std::string_view ParsedAddress::password() const {
  return std::string_view(text_).substr(password_start_, password_end_ - password_start_);
}
std::string_view ParsedAddress::hostname() const {
  return std::string_view(text_).substr(host_start_, host_end_ - host_start_);
}
std::string_view ParsedAddress::port() const {
  if (port_ < 0) return {};
  // The port text begins one byte after the host, past the ':', and runs up to the path. This
  // holds because build writes the port right after the host.
  const std::size_t start = host_end_ + 1u;
  return std::string_view(text_).substr(start, path_start_ - start);
}
std::string_view ParsedAddress::pathname() const {
  std::size_t end = text_.size();
  // The query is checked first because '?' comes before '#' whenever both are present.
  if (query_at_ != NONE) {
    end = query_at_;
  } else if (fragment_at_ != NONE) {
    end = fragment_at_;
  }
  return std::string_view(text_).substr(path_start_, end - path_start_);
}
std::string_view ParsedAddress::search() const {
  if (query_at_ == NONE) return {};
  const std::size_t end = fragment_at_ != NONE ? fragment_at_ : text_.size();
  // Skips the '?' itself. For "a:/p?x#y", query_at_ is 4 and fragment_at_ is 6, so the result is
  // substr(5, 1), which is "x".
  return std::string_view(text_).substr(query_at_ + 1u, end - query_at_ - 1u);
}
std::string_view ParsedAddress::hash() const {
  if (fragment_at_ == NONE) return {};
  return std::string_view(text_).substr(fragment_at_ + 1u);
}
std::optional<std::uint16_t> ParsedAddress::port_number() const {
  if (port_ < 0) return std::nullopt;
  return static_cast<std::uint16_t>(port_);
}

std::string ParsedAddress::origin_text() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    // The origin of a blob address is that of the address in its path, for http and https.
    auto inner = parse_address(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin_text();
    }
    return "null";
  }
  if (s == "file" || !url_detail::is_special(s)) return "null";
  std::string origin;
  origin.reserve(path_start_ + 0u);
  origin.append(s);
  origin.append("://");
  origin.append(hostname());
  if (port_ >= 0) {
    origin.push_back(':');
    origin.append(port());
  }
  return origin;
}

Result<ParsedAddress> parse_address(std::string_view input, const ParsedAddress* base) {
  url_detail::UrlRecord url;
  url_detail::ParseOutcome outcome;
  // The base is turned back into a record because basic_parse resolves relative input against a
  // record.
  if (base != nullptr && !base->href().empty()) {  // an empty value is no base
    const url_detail::UrlRecord base_record = url_detail::to_record(*base);
    outcome = url_detail::basic_parse(input, &base_record, url);
  } else {
    outcome = url_detail::basic_parse(input, nullptr, url);
  }
  // The length limit is checked only after a successful parse, since a failed record is never
  // serialised.
  if (!outcome && !url_detail::fits_in_address(url)) outcome = AddressFailure::too_long;
  if (outcome) return Error{std::string(address_error_text(*outcome)), ErrorKind::invalid_input};
  return url_detail::to_address(url);
}

// Follows the same steps as parse_address but returns the failure kind itself. nullopt means the
// input would parse.
std::optional<AddressFailure> address_failure(std::string_view input, const ParsedAddress* base) {
  url_detail::UrlRecord url;
  url_detail::ParseOutcome outcome;
  if (base != nullptr && !base->href().empty()) {  // an empty value is no base
    const url_detail::UrlRecord base_record = url_detail::to_record(*base);
    outcome = url_detail::basic_parse(input, &base_record, url);
  } else {
    outcome = url_detail::basic_parse(input, nullptr, url);
  }
  if (!outcome && !url_detail::fits_in_address(url)) outcome = AddressFailure::too_long;
  return outcome;
}

std::optional<std::string> address_host(const ParsedAddress& address) {
  if (!address.has_host()) return std::nullopt;
  return std::string(address.hostname());
}

std::optional<std::uint16_t> address_port_or_default(const ParsedAddress& address) {
  if (auto port = address.port_number()) return port;
  const int fallback = url_detail::default_port(address.scheme());
  // A negative default_port means the scheme has no default port.
  if (fallback < 0) return std::nullopt;
  return static_cast<std::uint16_t>(fallback);
}

namespace {

// Replaces the address with the record's, unless its text would be too long to hold.
bool commit(ParsedAddress& address, const url_detail::UrlRecord& url) {
  // On false the address is left exactly as it was.
  if (!url_detail::fits_in_address(url)) return false;
  address = url_detail::to_address(url);
  return true;
}

bool cannot_have_credentials_or_port(const url_detail::UrlRecord& url) {
  // An address with no host, an empty host, or the file scheme can take neither credentials nor a
  // port.
  return !url.has_host || url.host.empty() || url.scheme == "file";
}

}  // namespace

Result<void> replace_address_port(ParsedAddress& address, std::string_view port) {
  url_detail::UrlRecord url = url_detail::to_record(address);
  if (cannot_have_credentials_or_port(url)) {
    return Error{"This address cannot have a port.", ErrorKind::invalid_input};
  }
  if (port.empty()) {
    url.port = -1;
  } else if (auto failure = url_detail::basic_parse(port, nullptr, url, url_detail::State::port)) {
    return Error{std::string(address_error_text(*failure)), ErrorKind::invalid_input};
  }
  if (!commit(address, url))
    return Error{std::string(address_error_text(AddressFailure::too_long)),
                 ErrorKind::invalid_input};
  return {};
}

Result<void> replace_address_port(ParsedAddress& address, std::uint16_t port) {
  // Converts the number to decimal text and takes the same path as the text overload; for example,
  // 8080 becomes "8080".
  return replace_address_port(address, std::to_string(port));
}

std::string_view address_error_text(AddressFailure failure) {
  switch (failure) {
    case AddressFailure::missing_scheme:
      return "The address has no scheme, and there is no base address to resolve it against.";
    case AddressFailure::opaque_base:
      return "A relative address cannot be resolved against a base address whose path is opaque.";
    case AddressFailure::host_missing:
      return "The address needs a host, but none was given.";
    case AddressFailure::invalid_credentials:
      return "The address has a user name or password but no host after the \"@\".";
    case AddressFailure::port_out_of_range:
      return "The port is larger than 65535.";
    case AddressFailure::port_invalid:
      return "The port contains a character that is not a digit.";
    case AddressFailure::host_invalid_code_point:
      return "The host contains a character that is not allowed in a host.";
    case AddressFailure::domain_invalid_code_point:
      return "The domain name contains a character that is not allowed in a domain name.";
    case AddressFailure::domain_to_ascii:
      return "The domain name is not a valid international domain name.";
    case AddressFailure::ipv4_invalid:
      return "The host ends in a number but is not a valid IPv4 address.";
    case AddressFailure::ipv6_invalid:
      return "The host is not a valid IPv6 address.";
    case AddressFailure::ipv6_unclosed:
      return "The IPv6 address is missing its closing \"]\".";
    case AddressFailure::too_long:
      return "The address is too long.";
    case AddressFailure::invalid_input:
      return "The text is not a valid value for this part of the address.";
  }
  // Reached only for a value outside the listed enumerators.
  return "The address is not valid.";
}

std::string address_error_text(const Error& error) { return error.text; }

std::string address_last_segment(const ParsedAddress& address) {
  if (address.has_opaque_path()) return {};
  const std::string_view path = address.pathname();
  // For example, "/a/b%20c" gives "b%20c", while "/a/" gives "". A non-opaque path with no '/'
  // also gives "".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(slash + 1));
}

bool same_origin(const ParsedAddress& a, const ParsedAddress& b) {
  if (a.scheme() != b.scheme()) return false;
  if (a.has_host() != b.has_host()) return false;
  if (a.has_host() && a.hostname() != b.hostname()) return false;
  // Comparing port-or-default makes a missing port equal to an explicit port that matches the
  // scheme's default.
  return address_port_or_default(a) == address_port_or_default(b);
}

// ---- setters (the URL Standard's setters) ----

namespace {

using url_detail::State;
using url_detail::UrlRecord;

// Runs the parser with a state override. As in the URL API, what the parser changed before a
// failure stays changed: "example.com:99999" as a host still sets the host.
void apply_override(ParsedAddress& address, UrlRecord url, std::string_view value, State state) {
  (void)url_detail::basic_parse(value, nullptr, url, state);
  // The result of commit is ignored, so a result that would be too long silently leaves the
  // address unchanged.
  commit(address, url);
}

}  // namespace

void set_address_href(ParsedAddress& address, std::string_view value) {
  // The value is parsed without a base. A failure leaves the address unchanged.
  if (auto parsed = parse_address(value)) address = std::move(parsed.value());
}

void set_address_protocol(ParsedAddress& address, std::string_view value) {
  std::string text(value);
  // The trailing ':' lets the scheme-start state see where the scheme ends; for example, "https"
  // is parsed as "https:".
  text.push_back(':');
  apply_override(address, url_detail::to_record(address), text, State::scheme_start);
}

void set_address_username(ParsedAddress& address, std::string_view value) {
  UrlRecord url = url_detail::to_record(address);
  if (cannot_have_credentials_or_port(url)) return;
  url.username.clear();
  // The new value replaces the old one entirely and is percent-encoded with the userinfo set.
  url_detail::append_encoded(url.username, value, url_detail::USERINFO_SET);
  commit(address, url);
}

void set_address_password(ParsedAddress& address, std::string_view value) {
  UrlRecord url = url_detail::to_record(address);
  if (cannot_have_credentials_or_port(url)) return;
  url.password.clear();
  url_detail::append_encoded(url.password, value, url_detail::USERINFO_SET);
  commit(address, url);
}

void set_address_host(ParsedAddress& address, std::string_view value) {
  // An address with an opaque path ignores the host setters.
  if (address.has_opaque_path()) return;
  apply_override(address, url_detail::to_record(address), value, State::host);
}

void set_address_hostname(ParsedAddress& address, std::string_view value) {
  if (address.has_opaque_path()) return;
  apply_override(address, url_detail::to_record(address), value, State::hostname);
}

void set_address_port(ParsedAddress& address, std::string_view value) {
  (void)replace_address_port(address, value);
}

void set_address_pathname(ParsedAddress& address, std::string_view value) {
  if (address.has_opaque_path()) return;
  UrlRecord url = url_detail::to_record(address);
  // The path is cleared so the path-start state builds the new path from scratch instead of
  // appending to the old segments.
  url.path.clear();
  apply_override(address, std::move(url), value, State::path_start);
}

void set_address_search(ParsedAddress& address, std::string_view value) {
  UrlRecord url = url_detail::to_record(address);
  // An empty value removes the query, including its '?'.
  if (value.empty()) {
    url.query.clear();
    url.has_query = false;
    commit(address, url);
    return;
  }
  if (value.front() == '?') value.remove_prefix(1);
  url.query.clear();
  url.has_query = true;
  apply_override(address, std::move(url), value, State::query);
}

void set_address_hash(ParsedAddress& address, std::string_view value) {
  UrlRecord url = url_detail::to_record(address);
  if (value.empty()) {
    url.fragment.clear();
    url.has_fragment = false;
    commit(address, url);
    return;
  }
  // Only one leading '#' is removed; an empty value above removes the fragment entirely.
  if (value.front() == '#') value.remove_prefix(1);
  url.fragment.clear();
  url.has_fragment = true;
  apply_override(address, std::move(url), value, State::fragment);
}

}  // namespace platform
