// The application descriptor: the one compiled-in value the platform is built from. The platform
// takes it over whole when the application is assembled and only reads it afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/pixel_image.h"
#include "platform/base/semantic_version.h"
#include "platform/grants/command_grant.h"
#include "platform/grants/permission_table.h"
#include "platform/runtime/assets.h"

namespace platform {

// A window that the platform opens by itself when the application starts.
struct WindowSettings {
  std::string label;
  std::string title;
  std::string url;
};

// The application's settings. Fields left at their defaults keep the platform's behaviour:
// no windows of its own, no content-security policy, no development address, no tray icon.
struct AppSettings {
  std::optional<std::string> product_name;
  std::optional<std::string> app_version;
  // Reverse-domain identifier; names the per-user data folder and single-instance coordination.
  std::string app_identifier;
  std::vector<WindowSettings> windows;
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_url;
  std::optional<std::string> tray_icon;
  // Injects `page_api_scripts` into every page the platform loads.
  bool expose_page_api = false;
  // Build-time directory of the embedded pages, relative to the application's own directory.
  std::string page_dir;
  // Installer icons, in order.
  std::vector<std::string> bundle_icons;
  std::vector<std::string> update_endpoints;
  // Base64 of a two-line minisign public-key file (https://jedisct1.github.io/minisign/).
  std::string update_public_key;
  // Module name → that module's settings; the updater reads "updater".
  std::map<std::string, nlohmann::json, std::less<>> module_settings;
};

// Who the application is; the compiled-in texts are referred to in place.
struct ProductIdentity {
  std::string display_name;
  SemanticVersion package_version;
  std::string_view package_authors;
  std::string_view package_summary;
  std::string_view package_name;
};

struct AppDescriptor {
  AppSettings app_settings;
  ProductIdentity product_identity;
  PixelImage default_icon;
  PermissionTables permission_tables;
  CommandGrantTable command_grants;
  CommandGrantTable denied_commands;
  std::map<std::uint64_t, std::vector<ScopeValue>> command_scopes;
  std::map<std::string, std::vector<ScopeValue>, std::less<>> global_scopes;
  // The application carries a permission table of its own, so every page request is checked
  // against the grants, those of local pages for the application's commands included.
  bool has_shell_permissions = false;
  std::unique_ptr<AssetProvider> asset_table;
  // The platform's page-side scripts, core interface first; compiled-in texts referred to in place.
  std::vector<std::string_view> page_api_scripts;
};

}  // namespace platform
