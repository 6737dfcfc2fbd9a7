// The bootstrap page, compressed into the program at build time.
#pragma once

#include "platform/runtime/assets.h"

namespace tavik {

// The asset table of the embedded pages: the one key "/index.html", no content-security hashes.
// The bytes are compiled-in constants that the table refers to in place.
platform::AssetTable embedded_asset_table();

}  // namespace tavik
