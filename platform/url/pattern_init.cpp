/*
 * Merges a dictionary of URL components with an optional base address into one filled-in
 * dictionary. In "pattern" mode, component texts are kept as pattern syntax, and text taken from
 * the base address is escaped so it stays literal. In "url" mode, each given component goes
 * through its canonicaliser, and the first one that fails ends the call with that error. The base
 * address is read first and may fill components. Components given in init are applied after that,
 * in URL order, so the port and pathname steps see the protocol already settled.
 */
#include "platform/url/pattern_init.h"

#include "platform/url/address.h"
#include "platform/url/canonicalize.h"
#include "platform/url/pattern_parser.h"

namespace platform::url {
namespace {

using C = UrlComponent;

// Escapes base-address text only for "pattern", so a base pathname "/a+b" becomes "/a\+b" and
// matches a literal "+".
std::string base_string(std::string_view value, InitType type) {
  return type == InitType::pattern ? escape_pattern_string(value) : std::string(value);
}

// Besides a leading "/", pattern mode also treats an escaped slash "\/" and a group opening "{/"
// as absolute, since both still begin with a slash once parsed.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url || input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Only http, ws, https, wss and ftp have a default port here; every other scheme, file included,
// gets "".
std::string_view default_port_of(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return "";
}

Result<PatternInit> process_pattern_init(const PatternInit& init, InitType type,
                                         PatternInit result) {
  const auto given = [&](std::initializer_list<C> names) {
    for (C c : names) {
      if (init[c]) return true;
    }
    return false;
  };
  std::optional<ParsedAddress> base;
  if (init.base_url) {
    auto parsed = parse_address(*init.base_url);
    if (!parsed)
      return Error{"invalid base address: " + parsed.error().text, ErrorKind::invalid_input};
    base = std::move(*parsed);
    if (!init[C::protocol]) result[C::protocol] = base_string(base->scheme(), type);
    // Username and password are never inherited from the base in pattern mode.
    if (type != InitType::pattern && !given({C::protocol, C::hostname, C::port, C::username})) {
      result[C::username] = base_string(base->username(), type);
    }
    if (type != InitType::pattern &&
        !given({C::protocol, C::hostname, C::port, C::username, C::password})) {
      result[C::password] = base_string(base->password(), type);
    }
    if (!given({C::protocol, C::hostname})) {
      result[C::hostname] = base_string(base->hostname(), type);
    }
    // The port is copied unescaped, unlike every other base component.
    if (!given({C::protocol, C::hostname, C::port})) result[C::port] = std::string(base->port());
    if (!given({C::protocol, C::hostname, C::port, C::pathname})) {
      result[C::pathname] = base_string(base->pathname(), type);
    }
    if (!given({C::protocol, C::hostname, C::port, C::pathname, C::search})) {
      result[C::search] = base_string(base->search(), type);
    }
    if (!given({C::protocol, C::hostname, C::port, C::pathname, C::search, C::hash})) {
      result[C::hash] = base_string(base->hash(), type);
    }
  }
  const bool pattern = type == InitType::pattern;
  if (init[C::protocol]) {
    std::string_view value = *init[C::protocol];
    // A trailing colon is dropped, so "https:" and "https" give the same protocol.
    if (value.ends_with(':')) value.remove_suffix(1);
    if (pattern) {
      result[C::protocol] = std::string(value);
    } else {
      auto canonical = canonicalize_protocol(value);
      if (!canonical) return canonical.error();
      result[C::protocol] = std::move(*canonical);
    }
  }
  // Applies one given component: copied verbatim for patterns, canonicalised for URLs. A failure
  // is returned for the caller to pass on.
  const auto take = [&](C c,
                        Result<std::string> (*canonicalize)(std::string_view)) -> Result<void> {
    if (!init[c]) return {};
    if (pattern) {
      result[c] = *init[c];
      return {};
    }
    auto canonical = canonicalize(*init[c]);
    if (!canonical) return canonical.error();
    result[c] = std::move(*canonical);
    return {};
  };
  if (auto r = take(C::username, canonicalize_username); !r) return r.error();
  if (auto r = take(C::password, canonicalize_password); !r) return r.error();
  if (auto r = take(C::hostname, canonicalize_hostname); !r) return r.error();
  if (init[C::port]) {
    if (pattern) {
      result[C::port] = *init[C::port];
    } else {
      // The port is canonicalised against the protocol already in result, which may have come from
      // init or from the base.
      std::optional<std::string_view> protocol;
      if (result[C::protocol]) protocol = *result[C::protocol];
      auto canonical = canonicalize_port(*init[C::port], protocol);
      if (!canonical) return canonical.error();
      result[C::port] = std::move(*canonical);
    }
  }
  if (init[C::pathname]) {
    std::string pathname = *init[C::pathname];
    // A relative pathname is resolved against the base directory: base "/a/b" with "c" gives
    // "/a/c". This is skipped for opaque base paths and when there is no base.
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      const std::string base_path = base_string(base->pathname(), type);
      const std::size_t slash = base_path.rfind('/');
      // A base path with no "/" leaves the pathname unchanged.
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (pattern) {
      result[C::pathname] = std::move(pathname);
    } else {
      const std::string protocol = result[C::protocol].value_or("");
      // An empty or special scheme uses hierarchical path canonicalisation; any other scheme is
      // treated as having an opaque path.
      auto canonical = protocol.empty() || is_special_scheme(protocol)
                           ? canonicalize_pathname(pathname)
                           : canonicalize_opaque_pathname(pathname);
      if (!canonical) return canonical.error();
      result[C::pathname] = std::move(*canonical);
    }
  }
  if (init[C::search]) {
    std::string_view value = *init[C::search];
    // One leading "?" is stripped; the hash below likewise loses one leading "#".
    if (value.starts_with('?')) value.remove_prefix(1);
    if (pattern) {
      result[C::search] = std::string(value);
    } else {
      auto canonical = canonicalize_search(value);
      if (!canonical) return canonical.error();
      result[C::search] = std::move(*canonical);
    }
  }
  if (init[C::hash]) {
    std::string_view value = *init[C::hash];
    if (value.starts_with('#')) value.remove_prefix(1);
    if (pattern) {
      result[C::hash] = std::string(value);
    } else {
      auto canonical = canonicalize_hash(value);
      if (!canonical) return canonical.error();
      result[C::hash] = std::move(*canonical);
    }
  }
  return result;
}

}  // namespace platform::url
