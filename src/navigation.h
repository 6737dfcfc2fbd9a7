// Which addresses window "main" may show. Refused web and mail addresses open outside the shell.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/window_types.h"
#include "platform/url/address.h"
#include "src/home.h"

namespace tavik {

// The service's own hosts, compared whole, over https only, any port.
inline constexpr std::array<std::string_view, 3> SERVICE_HOSTS = {"tavik.app", "www.tavik.app",
                                                                  "cdn.tavik.app"};

// The account sign-in hosts that may show pages inside window "main": exact names, and suffixes
// that match only hosts strictly below their domain (the leading dot is part of the suffix).
struct SignInHosts {
  std::array<std::string_view, 2> exact;
  std::array<std::string_view, 3> suffixes;
};
inline constexpr SignInHosts SIGN_IN_HOSTS = {
    {"accounts.google.com", "accounts.youtube.com"},
    {".google.com", ".googleusercontent.com", ".gstatic.com"}};

// The scheme of the platform's own asset protocol.
inline constexpr std::string_view PLATFORM_ASSET_SCHEME = "app-asset";

// Same scheme, same host (or both none) and same port-or-default.
using platform::same_origin;

// True when `host` is one of SERVICE_HOSTS, compared whole.
bool is_service_host(std::string_view host);

// True when `host` is one of SIGN_IN_HOSTS; the empty host is not.
bool is_sign_in_host(std::string_view host);

// True when `address` has the remembered company server's origin. Any thread (reads CustomServer
// under its lock).
bool is_company_server(const platform::AppHandle& app, const platform::ParsedAddress& address);

// True when the address text is one the shell hands to the system's default handler: it begins
// with "https://", "http://" or "mailto:".
bool is_handed_to_system(std::string_view address);

// True when `address` may be shown inside window "main": the schemes about, data, blob and the
// asset scheme; the local page over http on any port; the service and sign-in hosts over https;
// the remembered company server's origin. Any thread (reads CustomServer under its lock).
bool is_allowed_in_app(const platform::AppHandle& app, const platform::ParsedAddress& address);

// Navigation filter of window "main", its decision (UI thread): true loads `target`. Besides
// is_allowed_in_app, any scheme on the development host and port is let through. No effect of its
// own: the platform decides before the navigation sends anything and hands a refusal on later.
bool handle_navigation(const platform::AppHandle& app, const std::optional<DevOrigin>& dev_origin,
                       const platform::ParsedAddress& target);

// Navigation filter of window "main", after a refusal took hold (UI thread): a refused http,
// https or mailto address is handed to the system's default handler; any other to nobody.
void handle_refused_navigation(const platform::AppHandle& app,
                               const platform::ParsedAddress& target);

// The filter installed on window "main": both steps, holding the application weakly.
platform::NavigationFilter main_navigation_filter(const platform::AppHandle& app,
                                                  std::optional<DevOrigin> dev_origin);

}  // namespace tavik
