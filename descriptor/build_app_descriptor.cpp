/*
 * Assembles the application descriptor from compiled-in parts: settings, product identity,
 * permission tables and the command grants derived from them, the default icon, the taken-over
 * asset table and the page scripts. Each step that returns a Result goes through or_fatal, so a
 * failure never yields a partial descriptor.
 */
#include "descriptor/build_app_descriptor.h"

#include <memory>
#include <span>
#include <string>
#include <utility>

#include "descriptor/app_settings.h"
#include "descriptor/command_grants.h"
#include "descriptor/product_identity.h"
#include "descriptor/shell_permissions.h"
#include "icons/default_icon.h"
#include "platform/runtime/fatal.h"
#include "platform/runtime/page_scripts.h"
#include "tavik_config.h"

namespace tavik {
namespace {

// There is no partial descriptor to go on with: any failure ends start-up.
template <class T>
T or_fatal(platform::Result<T> result) {
  // The error's text follows a fixed prefix, so the one fatal line states the failing step's
  // reason.
  if (!result)
    platform::fatal("failed to build the application descriptor: " + result.error().text);
  // Calling value() on the moved Result selects the rvalue overload, so the built object is moved
  // out rather than copied.
  return std::move(result).value();
}

}  // namespace

platform::AppDescriptor build_app_descriptor(platform::AssetTable assets) {
  platform::AppSettings settings = make_app_settings();
  // Wrapped here as an AssetProvider pointer, which is the form the descriptor stores.
  std::unique_ptr<platform::AssetProvider> asset_table =
      std::make_unique<platform::AssetTable>(std::move(assets));
  platform::ProductIdentity identity = or_fatal(make_product_identity(TAVIK_VERSION));
  platform::PermissionTables tables = build_permission_tables();
  // The grants are resolved against tables before tables is moved into the descriptor; swapping
  // this order would resolve against a moved-from value.
  platform::CommandGrantTable grants = or_fatal(build_command_grants(tables));

  platform::AppDescriptor descriptor;
  descriptor.app_settings = std::move(settings);
  descriptor.product_identity = std::move(identity);
  descriptor.permission_tables = std::move(tables);
  descriptor.command_grants = std::move(grants);
  descriptor.denied_commands = {};
  descriptor.command_scopes = {};
  descriptor.global_scopes = {};
  descriptor.has_shell_permissions = true;
  // The icon refers to the compiled-in 32 x 32 RGBA bytes (4096) in place rather than copying
  // them.
  descriptor.default_icon = platform::PixelImage(DEFAULT_ICON_SIZE, DEFAULT_ICON_SIZE,
                                                 std::span<const std::uint8_t>(DEFAULT_ICON_RGBA));
  descriptor.asset_table = std::move(asset_table);
  descriptor.page_api_scripts = platform::platform_page_scripts();
  return descriptor;
}

}  // namespace tavik
