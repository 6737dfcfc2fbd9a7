/*
 * Compiles an address pattern text into one matcher per URL component and tests parsed addresses
 * against those matchers. parse turns the text into constructor fields and fills in defaults. It
 * then processes and compiles the components, and builds a key from the compiled pattern strings
 * that is unique for each distinct pattern. accepts needs every component matcher to match the
 * address's matching getter. escape_pattern_host prepares a literal host for embedding in pattern
 * text.
 */
#include "platform/url/address_pattern.h"

#include "platform/url/pattern_constructor.h"
#include "platform/url/pattern_tokenizer.h"
#include "platform/url/pattern_url.h"

namespace platform {

using url::UrlComponent;

Result<AddressPattern> AddressPattern::parse(std::string_view text) {
  const std::string input = to_valid_utf8(text);
  auto init = url::parse_constructor_string(input);
  if (!init)
    return Error{"address pattern \"" + input + "\": " + init.error().text,
                 ErrorKind::invalid_input};
  if (!(*init)[UrlComponent::protocol]) {
    return Error{"address pattern \"" + input + "\" has no scheme", ErrorKind::invalid_input};
  }
  auto& hostname = (*init)[UrlComponent::hostname];
  auto& port = (*init)[UrlComponent::port];
  if (hostname && !port) port = "";
  for (UrlComponent c : {UrlComponent::search, UrlComponent::hash}) {
    auto& value = (*init)[c];
    // An absent or empty search or hash becomes a wildcard.
    if (!value || value->empty()) value = "*";
  }
  auto& pathname = (*init)[UrlComponent::pathname];
  if (!pathname || pathname->empty() || *pathname == "/") pathname = "*";
  // Username, password and an absent host become "*" below, as the Standard has it.
  auto processed = url::process_pattern_init(*init, url::InitType::pattern);
  if (!processed)
    return Error{"address pattern \"" + input + "\": " + processed.error().text,
                 ErrorKind::invalid_input};
  for (auto& component : processed->components) {
    // Any component still absent after processing becomes a wildcard.
    if (!component) component = "*";
  }
  const std::string& scheme = *(*processed)[UrlComponent::protocol];
  if (url::is_special_scheme(scheme) &&
      *(*processed)[UrlComponent::port] == url::default_port_of(scheme)) {
    (*processed)[UrlComponent::port] = "";
  }
  auto components = url::compile_components(*processed, url::UrlPatternOptions{});
  if (!components)
    return Error{"address pattern \"" + input + "\": " + components.error().text,
                 ErrorKind::invalid_input};

  AddressPattern pattern;
  pattern.source_ = std::string(text);
  pattern.components_ = std::move(*components);
  for (const url::PatternComponent& component : pattern.components_) {
    // Length-prefixed, so no pattern text can run into the next one.
    pattern.key_ += std::to_string(component.pattern_string().size());
    pattern.key_ += ':';
    pattern.key_ += component.pattern_string();
  }
  return pattern;
}

bool AddressPattern::accepts(const ParsedAddress& address) const {
  // Scheme and host first: they decide most refusals.
  const auto& c = components_;
  // The && chain stops at the first component that fails, so the cheaper, more selective checks
  // run first.
  return c[static_cast<std::size_t>(UrlComponent::hostname)].matches(address.hostname()) &&
         c[static_cast<std::size_t>(UrlComponent::protocol)].matches(address.scheme()) &&
         c[static_cast<std::size_t>(UrlComponent::port)].matches(address.port()) &&
         c[static_cast<std::size_t>(UrlComponent::username)].matches(address.username()) &&
         c[static_cast<std::size_t>(UrlComponent::password)].matches(address.password()) &&
         c[static_cast<std::size_t>(UrlComponent::pathname)].matches(address.pathname()) &&
         c[static_cast<std::size_t>(UrlComponent::search)].matches(address.search()) &&
         c[static_cast<std::size_t>(UrlComponent::hash)].matches(address.hash());
}

std::string escape_pattern_host(std::string_view host) {
  std::string out;
  // Reserves the worst case, where every character needs a backslash.
  out.reserve(host.size() * 2);
  for (char ch : host) {
    switch (ch) {
      // Pattern syntax of a component, and the brackets and colon that split a constructor
      // string's host from its port.
      case '*':
      case '+':
      case '?':
      case '(':
      case ')':
      case '{':
      case '}':
      case ':':
      case '[':
      case ']':
      case '\\':
        // A backslash goes before each listed character; for example, "[::1]" becomes "\[\:\:1\]".
        out += '\\';
        break;
      default:
        break;
    }
    out += ch;
  }
  return out;
}

}  // namespace platform
