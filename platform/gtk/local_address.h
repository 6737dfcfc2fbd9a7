// The boundary between the canonical local origin (plain http on the reserved local host name,
// which the layers above see) and the engine's own asset scheme, on which the backend serves the
// local pages because the engine cannot serve http itself. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/url/address.h"

namespace platform::gtk {

// The scheme the backend registers for the local pages.
inline constexpr std::string_view ASSET_SCHEME = "app-asset";

// The address the engine loads for `address`: an address on the canonical local origin (http,
// `local_host`, port 80 written or not) moves to the asset scheme; every other address is its
// own text.
std::string engine_address(std::string_view local_host, const ParsedAddress& address);

// Whether `engine_text` is an address (or origin) on the asset scheme at `local_host` itself: a
// document the backend served from its asset table. Nothing else is ever a local page, not even
// "http://<local_host>" from the network.
bool is_asset_address(std::string_view local_host, std::string_view engine_text);

// The canonical form of an address (or an origin) the engine reports: the asset scheme on
// `local_host` becomes plain http; anything else is returned as given.
std::string canonical_address(std::string_view local_host, std::string_view engine_text);

}  // namespace platform::gtk
