#include "platform/gtk/local_address.h"

namespace platform::gtk {

std::string engine_address(std::string_view local_host, const ParsedAddress& address) {
  const std::string_view href = address.href();
  if (address.scheme() == "http" && address.hostname() == local_host && address.port().empty()) {
    // "http:" becomes "app-asset:"; the rest (//host/path?query#fragment) is kept as written.
    return std::string(ASSET_SCHEME) + std::string(href.substr(4));
  }
  return std::string(href);
}

bool is_asset_address(std::string_view local_host, std::string_view engine_text) {
  const std::string prefix = std::string(ASSET_SCHEME) + "://" + std::string(local_host);
  if (engine_text.substr(0, prefix.size()) != prefix) return false;
  const std::string_view rest = engine_text.substr(prefix.size());
  // Only the host itself: the local host with more labels after it, or a port, is not local.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string canonical_address(std::string_view local_host, std::string_view engine_text) {
  if (!is_asset_address(local_host, engine_text)) return std::string(engine_text);
  const std::size_t prefix = ASSET_SCHEME.size() + 3 + local_host.size();
  return "http://" + std::string(local_host) + std::string(engine_text.substr(prefix));
}

}  // namespace platform::gtk
