/*
 * Builds the addresses window "main" starts at and returns to, and reads and replaces the
 * registered HomeUrl. Fixed addresses go through parse_fixed, which ends the process rather than
 * return a bad address. The development address comes from the environment and gives none on any
 * failure. choose_home_address picks the development address, then the server, then the cloud.
 * read_home_address and replace_home_address touch HomeUrl only once it is registered.
 */
#include "src/home.h"

#include <string>
#include <utility>

#include "descriptor/command_grants.h"
#include "platform/runtime/fatal.h"

namespace tavik {
namespace {

constexpr bool starts_with_cloud_origin(std::string_view address) {
  // The whole remainder must equal "/app": with an origin O, O + "/app" passes and O + "/app/x"
  // fails. The && order keeps the second substr from running past a shorter address.
  return address.substr(0, COMPILED_GRANT_ORIGINS[0].size()) == COMPILED_GRANT_ORIGINS[0] &&
         address.substr(COMPILED_GRANT_ORIGINS[0].size()) == "/app";
}
// The hosted application must live on the first compiled-in origin, or its pages would have no
// commands.
static_assert(starts_with_cloud_origin(CLOUD_APP_URL));

// `base` may be null, and then `text` must be absolute.
platform::ParsedAddress parse_fixed(std::string_view text, const platform::ParsedAddress* base) {
  auto parsed = platform::parse_address(text, base);
  if (!parsed) platform::fatal("fixed address does not parse: " + std::string(text));
  return std::move(*parsed);
}

}  // namespace

std::optional<platform::ParsedAddress> read_dev_address(
    const platform::EnvironmentReader& environment) {
  // An empty reader counts the same as an unset variable.
  const auto value = environment ? environment(DEV_URL_VARIABLE) : std::nullopt;
  if (!value) return std::nullopt;
  // The address rules already drop surrounding spaces and controls; an empty value fails here.
  auto parsed = platform::parse_address(*value);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

DevOrigin dev_origin(const platform::ParsedAddress& dev_address) {
  return DevOrigin{platform::address_host(dev_address).value_or(std::string()),
                   platform::address_port_or_default(dev_address)};
}

platform::ParsedAddress cloud_app_address() { return parse_fixed(CLOUD_APP_URL, nullptr); }

platform::ParsedAddress local_page_address(std::string_view query) {
  std::string text(LOCAL_PAGE_URL);
  // An empty query gives the plain page; "server=1" gives LOCAL_PAGE_URL + "?server=1".
  if (!query.empty()) text += "?" + std::string(query);
  return parse_fixed(text, nullptr);
}

platform::ParsedAddress server_app_address(const platform::ParsedAddress& origin) {
  // An absolute path, so whatever path `origin` carries is replaced by "/app".
  return parse_fixed("/app", &origin);
}

platform::ParsedAddress choose_home_address(
    const std::optional<platform::ParsedAddress>& dev_address,
    const std::optional<platform::ParsedAddress>& server) {
  if (dev_address) return *dev_address;
  if (server) return server_app_address(*server);
  return cloud_app_address();
}

std::optional<platform::ParsedAddress> read_home_address(const platform::AppHandle& app) {
  const auto home = platform::find_shared_state<HomeUrl>(app);
  if (!home) return std::nullopt;
  return platform::copy_shared_value(home->home_address);
}

void replace_home_address(const platform::AppHandle& app, platform::ParsedAddress address) {
  const auto home = platform::find_shared_state<HomeUrl>(app);
  if (!home) return;
  platform::replace_shared_value(home->home_address, std::move(address));
}

}  // namespace tavik
