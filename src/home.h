// Where window "main" starts and where it returns to: the development address, the cloud
// application, the local bootstrap page, and the shared state HomeUrl.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/known_folders.h"
#include "platform/runtime/shared_value.h"
#include "platform/url/address.h"

namespace tavik {

// The hosted application on the cloud service: the first compiled-in cloud origin with "/app".
inline constexpr std::string_view CLOUD_APP_URL = "https://tavik.app/app";

// The bootstrap page as the platform serves it from the embedded assets (canonical form).
inline constexpr std::string_view LOCAL_PAGE_URL = "http://tavik.localhost/index.html";
// Its host, the platform's reserved local host name.
inline constexpr std::string_view LOCAL_PAGE_HOST =
    LOCAL_PAGE_URL.substr(7, LOCAL_PAGE_URL.find('/', 7) - 7);

// The window the shell opens at start and keeps to its permitted addresses.
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// The environment variable that points window "main" at a development server.
inline constexpr std::string_view DEV_URL_VARIABLE = "TAVIK_DEV_URL";
// Any value but empty turns on the debug log of the failures the program drops.
inline constexpr std::string_view DEBUG_LOG_VARIABLE = "TAVIK_DEBUG_LOG";

// The host and port-or-default of the development address. `host` is empty when the address has
// none; `port` is absent when it has no port and its scheme no default one.
struct DevOrigin {
  std::string host;
  std::optional<std::uint16_t> port;
  friend bool operator==(const DevOrigin&, const DevOrigin&) = default;
};

// Shared state: the address window "main" returns to when its page has to be replaced.
struct HomeUrl {
  platform::SharedValue<platform::ParsedAddress> home_address;
};

// The development address from TAVIK_DEV_URL read through `environment`: the whole value parsed
// as an absolute address, whatever its scheme; none when unset, not UTF-8 or not an address.
std::optional<platform::ParsedAddress> read_dev_address(
    const platform::EnvironmentReader& environment);

// The origin the navigation filter keeps inside window "main" during development.
DevOrigin dev_origin(const platform::ParsedAddress& dev_address);

// CLOUD_APP_URL parsed. A fixed address; a failure to parse it is fatal.
platform::ParsedAddress cloud_app_address();

// The local bootstrap page parsed (LOCAL_PAGE_URL), optionally with a query ("server=1").
platform::ParsedAddress local_page_address(std::string_view query = {});

// The company server's application page: `origin` joined with "/app". Fatal should it not parse,
// which an origin from normalize_server never causes.
platform::ParsedAddress server_app_address(const platform::ParsedAddress& origin);

// The home address when window "main" is built: the development address, else the restored
// server's "/app", else CLOUD_APP_URL.
platform::ParsedAddress choose_home_address(
    const std::optional<platform::ParsedAddress>& dev_address,
    const std::optional<platform::ParsedAddress>& server);

// A copy of HomeUrl's address, or none while HomeUrl is not registered. Any thread.
std::optional<platform::ParsedAddress> read_home_address(const platform::AppHandle& app);

// Replaces HomeUrl's address; nothing when HomeUrl is not registered. Any thread.
void replace_home_address(const platform::AppHandle& app, platform::ParsedAddress address);

}  // namespace tavik
