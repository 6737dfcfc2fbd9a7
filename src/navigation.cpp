/*
 * Decides which addresses window "main" may load and what happens to the rest. is_allowed_in_app
 * admits local schemes, the bootstrap page over http, service and sign-in hosts over https, and
 * the company server's origin. handle_navigation adds the development host and port.
 * main_navigation_filter wraps both decisions in the platform filter through a weak handle. A
 * refused http, https or mailto target is handed to the system handler, and any other refused
 * target is dropped.
 */
#include "src/navigation.h"

#include <algorithm>
#include <utility>

#include "platform/modules/opener/opener.h"
#include "platform/runtime/debug_log.h"
#include "src/company_server.h"

namespace tavik {
namespace {}  // namespace

// Exact, case-sensitive match against each SERVICE_HOSTS entry, so a subdomain of a listed host is
// not a service host.
bool is_service_host(std::string_view host) {
  return std::find(SERVICE_HOSTS.begin(), SERVICE_HOSTS.end(), host) != SERVICE_HOSTS.end();
}

// Compares whole origins, so another port or scheme on the server's host fails; false when
// read_custom_server gives none.
bool is_company_server(const platform::AppHandle& app, const platform::ParsedAddress& address) {
  const auto server = read_custom_server(app);
  return server && same_origin(address, *server);
}

// A plain prefix test on the text, so tel: or file: targets are dropped.
bool is_handed_to_system(std::string_view address) {
  return address.starts_with("https://") || address.starts_with("http://") ||
         address.starts_with("mailto:");
}

// With a suffix ".example.com", "login.example.com" matches, while "example.com" itself needs an
// exact entry.
bool is_sign_in_host(std::string_view host) {
  if (host.empty()) return false;
  for (const std::string_view exact : SIGN_IN_HOSTS.exact) {
    if (host == exact) return true;
  }
  for (const std::string_view suffix : SIGN_IN_HOSTS.suffixes) {
    if (host.ends_with(suffix)) return true;
  }
  return false;
}

bool is_allowed_in_app(const platform::AppHandle& app, const platform::ParsedAddress& address) {
  // Blob, data, about and asset addresses pass whatever they hold. Any address of any scheme that
  // none of the checks below admits still passes on the company server's origin.
  const std::string_view scheme = address.scheme();
  if (scheme == "blob" || scheme == "data" || scheme == "about" ||
      scheme == PLATFORM_ASSET_SCHEME) {
    return true;
  }
  if (scheme == "http") {
    if (address.has_host() && address.hostname() == LOCAL_PAGE_HOST) return true;
  } else if (scheme == "https") {
    const std::string_view host = address.hostname();
    if (is_service_host(host) || is_sign_in_host(host)) return true;
  }
  return is_company_server(app, address);
}

bool handle_navigation(const platform::AppHandle& app, const std::optional<DevOrigin>& dev_origin,
                       const platform::ParsedAddress& target) {
  if (is_allowed_in_app(app, target)) return true;
  // During development every scheme on the development host and port stays in the window.
  return dev_origin && target.has_host() && target.hostname() == dev_origin->host &&
         platform::address_port_or_default(target) == dev_origin->port;
}

void handle_refused_navigation(const platform::AppHandle& app,
                               const platform::ParsedAddress& target) {
  // A failure of the system handler is dropped, and the page learns nothing of it.
  if (is_handed_to_system(target.href())) {
    platform::drop_failure("hand a refused navigation to the system",
                           platform::hand_to_system_handler(app, target.href()));
  }
}

platform::NavigationFilter main_navigation_filter(const platform::AppHandle& app,
                                                  std::optional<DevOrigin> dev_origin) {
  // The window that keeps the filter belongs to the application: a weak handle, and nothing
  // loads or is handed on once the application has ended.
  const platform::WeakAppHandle weak = platform::weak_app_handle(app);
  return platform::NavigationFilter{
      [weak, dev_origin = std::move(dev_origin)](const platform::ParsedAddress& target) {
        const platform::AppHandle live = platform::lock_app_handle(weak);
        return live && handle_navigation(live, dev_origin, target);
      },
      [weak](const platform::ParsedAddress& target) {
        if (const platform::AppHandle live = platform::lock_app_handle(weak)) {
          handle_refused_navigation(live, target);
        }
      }};
}

}  // namespace tavik
