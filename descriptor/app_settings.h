// The program's settings as the platform reads them.
#pragma once

#include <array>
#include <string_view>

#include "platform/runtime/app_descriptor.h"

namespace tavik {

// Where the embedded pages come from at build time, relative to the shell's own directory.
inline constexpr std::string_view PAGE_DIR = "../boot";

// The installer icons, in the order the packagers expect them.
inline constexpr std::array<std::string_view, 5> BUNDLE_ICONS = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
    "icons/icon.ico"};

// The base64 text of the minisign public-key file that update packages are verified against;
// set at build time (TAVIK_UPDATE_PUBLIC_KEY).
std::string_view update_public_key();

// The settings, each text a fresh copy: product name, version and identifier, the page API
// switched on, the page directory, the installer icons and the updater's module settings
// {"updater": {"endpoints": [...], "pubkey": "..."}}. Every other setting keeps its default.
platform::AppSettings make_app_settings();

}  // namespace tavik
