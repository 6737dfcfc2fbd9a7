/*
 * Fills the platform settings from build-time constants: product texts, the page API switch, the
 * page directory and the installer icons, then the update endpoints and public key, which go both
 * into their own fields and, as a JSON object, under module_settings["updater"].
 */
#include "descriptor/app_settings.h"

#include <string>
#include <utility>

#include "tavik_config.h"

namespace tavik {

std::string_view update_public_key() { return TAVIK_UPDATE_PUBLIC_KEY; }

platform::AppSettings make_app_settings() {
  platform::AppSettings settings;
  settings.product_name = TAVIK_PRODUCT_NAME;
  settings.app_version = TAVIK_VERSION;
  settings.app_identifier = TAVIK_APP_IDENTIFIER;
  settings.expose_page_api = true;
  settings.page_dir = std::string(PAGE_DIR);
  settings.bundle_icons.reserve(BUNDLE_ICONS.size());
  for (std::string_view icon : BUNDLE_ICONS) settings.bundle_icons.emplace_back(icon);

  settings.update_endpoints = {TAVIK_UPDATE_ENDPOINT};
  settings.update_public_key = std::string(update_public_key());
  nlohmann::json updater = nlohmann::json::object();
  // Built from the fields just set, so the JSON object and the typed fields hold the same
  // endpoints and key.
  updater["endpoints"] = settings.update_endpoints;
  updater["pubkey"] = settings.update_public_key;
  settings.module_settings.emplace("updater", std::move(updater));
  return settings;
}

}  // namespace tavik
