/*
 * Builds a whole URL pattern and matches addresses against it. Creation takes a constructor string
 * or component texts and processes them. It fills absent components with "*" and drops a special
 * scheme's default port. compile_components then turns each text into a PatternComponent with its
 * own canonicaliser and options. Matching checks the eight components in index order, scheme to
 * hash, and fails at the first one that does not match; exec also collects each component's input
 * and groups. Addresses may come already parsed, as text with an optional base, or as a
 * dictionary.
 */
#include "platform/url/pattern_url.h"

#include "platform/url/canonicalize.h"
#include "platform/url/pattern_constructor.h"
#include "platform/url/pattern_tokenizer.h"

namespace platform::url {
namespace {

using C = UrlComponent;

// Canonicalises a port with no scheme to judge it against, so a port pattern is encoded the same
// way for every protocol.
Result<std::string> canonicalize_port_alone(std::string_view value) {
  return canonicalize_port(value, std::nullopt);
}

}  // namespace

bool is_ipv6_hostname_pattern(std::string_view text) {
  // True for text of two or more characters that starts with '[', or with '{' or '\\' followed by
  // '[', such as "[::1]" or "{[::1]}"; a lone "[" is false.
  if (text.size() < 2) return false;
  return text[0] == '[' || ((text[0] == '{' || text[0] == '\\') && text[1] == '[');
}

Result<std::array<PatternComponent, URL_COMPONENT_COUNT>> compile_components(
    const PatternInit& processed, const UrlPatternOptions& options) {
  // Only pathname, search and hash honour ignore_case; protocol, username, password and port use
  // the plain options, and hostname uses its own.
  const PatternOptions plain = default_pattern_options();
  PatternOptions with_case = plain;
  with_case.ignore_case = options.ignore_case;
  // This dereferences without checking, so every component must be present, which create ensures
  // by filling in "*".
  auto text = [&](C c) { return std::string_view(*processed[c]); };

  std::array<std::optional<PatternComponent>, URL_COMPONENT_COUNT> compiled;
  auto compile = [&](C c, EncodingCallback encode, const PatternOptions& opts) -> Result<void> {
    auto component = PatternComponent::compile(text(c), encode, opts);
    if (!component) {
      // The message is prefixed with the failing component's name, for example "hostname: "
      // followed by the component's own text.
      return Error{std::string(URL_COMPONENT_NAMES[static_cast<std::size_t>(c)]) + ": " +
                       component.error().text,
                   ErrorKind::invalid_input};
    }
    compiled[static_cast<std::size_t>(c)] = std::move(*component);
    return {};
  };
  // Each step runs only while all earlier ones succeeded, so the first failure is the one
  // returned.
  Result<void> step = compile(C::protocol, canonicalize_protocol, plain);
  if (step) step = compile(C::username, canonicalize_username, plain);
  if (step) step = compile(C::password, canonicalize_password, plain);
  if (step) {
    step = compile(C::hostname,
                   is_ipv6_hostname_pattern(text(C::hostname)) ? canonicalize_ipv6_hostname
                                                               : canonicalize_hostname,
                   hostname_pattern_options());
  }
  if (step) step = compile(C::port, canonicalize_port_alone, plain);
  // Protocol must already be compiled here. compiled[0] holds it, and the pathname encoder depends
  // on whether the protocol pattern matches any of the six special schemes.
  if (step) {
    bool special = false;
    for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
      special = special || compiled[0]->matches(scheme);
    }
    if (special) {
      PatternOptions path = pathname_pattern_options();
      path.ignore_case = options.ignore_case;
      step = compile(C::pathname, canonicalize_pathname, path);
    } else {
      step = compile(C::pathname, canonicalize_opaque_pathname, with_case);
    }
  }
  if (step) step = compile(C::search, canonicalize_search, with_case);
  if (step) step = compile(C::hash, canonicalize_hash, with_case);
  if (!step) return step.error();
  std::array<PatternComponent, URL_COMPONENT_COUNT> result;
  // Every slot is filled, since all eight compile steps succeeded.
  for (std::size_t i = 0; i < URL_COMPONENT_COUNT; ++i) result[i] = std::move(*compiled[i]);
  return result;
}

Result<UrlPattern> UrlPattern::create(std::string_view input,
                                      std::optional<std::string_view> base_url,
                                      const UrlPatternOptions& options) {
  const std::string text = to_valid_utf8(input);
  auto init = parse_constructor_string(text);
  if (!init) return init.error();
  // A scheme must come from either the text or the base, and this is checked before the base is
  // stored.
  if (!base_url && !(*init)[C::protocol]) {
    return Error{"a pattern without a scheme needs a base address", ErrorKind::invalid_input};
  }
  if (base_url) init->base_url = std::string(*base_url);
  return create(*init, options);
}

Result<UrlPattern> UrlPattern::create(const PatternInit& init, const UrlPatternOptions& options) {
  auto processed = process_pattern_init(init, InitType::pattern);
  if (!processed) return processed.error();
  for (auto& component : processed->components) {
    if (!component) component = "*";
  }
  // A port equal to the special scheme's default is cleared; for example, protocol "https" with
  // port "443" leaves an empty port pattern.
  if (is_special_scheme(*(*processed)[C::protocol]) &&
      *(*processed)[C::port] == default_port_of(*(*processed)[C::protocol])) {
    (*processed)[C::port] = "";
  }
  auto components = compile_components(*processed, options);
  if (!components) return components.error();
  UrlPattern pattern;
  pattern.components_ = std::move(*components);
  return pattern;
}

bool UrlPattern::has_regexp_groups() const {
  for (const PatternComponent& c : components_) {
    if (c.has_regexp_groups()) return true;
  }
  return false;
}

bool UrlPattern::test(const ParsedAddress& address) const {
  const std::array<std::string_view, URL_COMPONENT_COUNT> values = {
      address.scheme(), address.username(), address.password(), address.hostname(),
      address.port(),   address.pathname(), address.search(),   address.hash()};
  // Components are compared in index order, and values lists the address parts in that same order,
  // scheme first.
  for (std::size_t i = 0; i < URL_COMPONENT_COUNT; ++i) {
    if (!components_[i].matches(values[i])) return false;
  }
  return true;
}

std::optional<UrlPatternResult> UrlPattern::exec(
    const std::array<std::string, URL_COMPONENT_COUNT>& values) const {
  UrlPatternResult result;
  // Any component that fails to match makes the whole result none; each ComponentResult keeps a
  // copy of its input next to the groups.
  for (std::size_t i = 0; i < URL_COMPONENT_COUNT; ++i) {
    auto groups = components_[i].exec(values[i]);
    if (!groups) return std::nullopt;
    result.components[i] = ComponentResult{values[i], std::move(*groups)};
  }
  return result;
}

std::optional<UrlPatternResult> UrlPattern::exec(const ParsedAddress& address) const {
  // Copies each part into a string so the overload over owned values can do the matching.
  return exec(std::array<std::string, URL_COMPONENT_COUNT>{
      std::string(address.scheme()), std::string(address.username()),
      std::string(address.password()), std::string(address.hostname()), std::string(address.port()),
      std::string(address.pathname()), std::string(address.search()), std::string(address.hash())});
}

std::optional<UrlPatternResult> UrlPattern::exec(std::string_view input,
                                                 std::optional<std::string_view> base_url) const {
  std::optional<ParsedAddress> base;
  if (base_url) {
    auto parsed = parse_address(*base_url);
    // A base that does not parse yields none rather than an error.
    if (!parsed) return std::nullopt;
    base = std::move(*parsed);
  }
  auto address = parse_address(input, base ? &*base : nullptr);
  if (!address) return std::nullopt;
  return exec(*address);
}

std::optional<UrlPatternResult> UrlPattern::exec(const PatternInit& input) const {
  PatternInit start;
  // Starting every component at "" is what allows each processed component to be dereferenced
  // below.
  for (auto& component : start.components) component = "";
  auto processed = process_pattern_init(input, InitType::url, std::move(start));
  if (!processed) return std::nullopt;
  std::array<std::string, URL_COMPONENT_COUNT> values;
  for (std::size_t i = 0; i < URL_COMPONENT_COUNT; ++i) values[i] = *processed->components[i];
  return exec(values);
}

}  // namespace platform::url
