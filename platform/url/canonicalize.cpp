// The URL Pattern Standard's canonicalisers: each runs the URL parser on a dummy record.
#include "platform/url/canonicalize.h"

#include <string>

#include "platform/url/address.h"
#include "platform/url/url_encode.h"
#include "platform/url/url_record.h"

namespace platform::url {
namespace {

using url_detail::State;
using url_detail::UrlRecord;

// Turns a failed parse outcome (one that tests true) into an invalid-input Error carrying the
// parser's own error text.
Error failure_of(url_detail::ParseOutcome outcome) {
  return Error{std::string(address_error_text(*outcome)), ErrorKind::invalid_input};
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  // An empty value returns "" without running the parser.
  if (value.empty()) return std::string();
  // A dummy address through the ordinary entry point: the protocol setter's restrictions do not
  // apply here.
  std::string text(value);
  text.append("://dummy.invalid/");
  UrlRecord url;
  if (auto outcome = url_detail::basic_parse(text, nullptr, url)) return failure_of(outcome);
  return std::move(url.scheme);
}

Result<std::string> canonicalize_username(std::string_view value) {
  std::string out;
  // Username and password are only percent-encoded with the userinfo set, so these two never fail.
  url_detail::append_encoded(out, value, url_detail::USERINFO_SET);
  return out;
}

Result<std::string> canonicalize_password(std::string_view value) {
  std::string out;
  url_detail::append_encoded(out, value, url_detail::USERINFO_SET);
  return out;
}

Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // A special dummy scheme, so the value is read as a domain (IDNA, lower case, IPv4) rather
  // than as an opaque host.
  UrlRecord url;
  url.scheme = "https";
  // The parse starts in the hostname state, so the value is read as a host alone and not as a
  // whole address.
  if (auto outcome = url_detail::basic_parse(value, nullptr, url, State::hostname)) {
    return failure_of(outcome);
  }
  return std::move(url.host);
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  // No parser is used here: each character is checked against hex digits, "[", "]" and ":" and
  // lowered, so "[::A]" gives "[::a]"; the first other character fails.
  for (char c : value) {
    if (!url_detail::is_ascii_hex(static_cast<unsigned char>(c)) && c != '[' && c != ']' &&
        c != ':') {
      return Error{"An IPv6 host may hold only hexadecimal digits, \"[\", \"]\" and \":\".",
                   ErrorKind::invalid_input};
    }
    out.push_back(url_detail::ascii_lower(c));
  }
  return out;
}

Result<std::string> canonicalize_port(std::string_view port,
                                      std::optional<std::string_view> protocol) {
  if (port.empty()) return std::string();
  UrlRecord url;
  // With no protocol the scheme stays empty. A port the parser leaves negative, such as the
  // scheme's default, comes back as "".
  if (protocol) url.scheme = *protocol;
  if (auto outcome = url_detail::basic_parse(port, nullptr, url, State::port)) {
    return failure_of(outcome);
  }
  return url.port < 0 ? std::string() : std::to_string(url.port);
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  // A path without a leading "/" gets "/-" in front so the path-start state reads it as a path,
  // and those two characters are cut off afterwards: "a/b" parses as "/-a/b" and returns "a/b".
  std::string modified = leading_slash ? std::string() : std::string("/-");
  modified.append(value);
  UrlRecord url;
  if (auto outcome = url_detail::basic_parse(modified, nullptr, url, State::path_start)) {
    return failure_of(outcome);
  }
  if (!leading_slash) return url.path.size() >= 2 ? url.path.substr(2) : std::string();
  return std::move(url.path);
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url;
  // The opaque flag makes the path state write the path as one opaque string rather than as
  // segments.
  url.opaque_path = true;
  if (auto outcome = url_detail::basic_parse(value, nullptr, url, State::opaque_path)) {
    return failure_of(outcome);
  }
  return std::move(url.path);
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url;
  // The flag tells the parser a query is present, so the query state writes into `query`.
  url.has_query = true;
  if (auto outcome = url_detail::basic_parse(value, nullptr, url, State::query)) {
    return failure_of(outcome);
  }
  return std::move(url.query);
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url;
  // The fragment works the same way, through `has_fragment` and the fragment state.
  url.has_fragment = true;
  if (auto outcome = url_detail::basic_parse(value, nullptr, url, State::fragment)) {
    return failure_of(outcome);
  }
  return std::move(url.fragment);
}

}  // namespace platform::url
