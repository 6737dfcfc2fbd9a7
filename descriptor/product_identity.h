// Who the program is: the name, version and package texts the updater and installers use.
#pragma once

#include <string_view>

#include "platform/base/result.h"
#include "platform/runtime/app_descriptor.h"
#include "tavik_config.h"

namespace tavik {

// One object in the whole program, so the identity can refer to it in place.
inline constexpr char PACKAGE_SUMMARY[] = TAVIK_PACKAGE_SUMMARY;

// The product identity with `package_version` parsed from `version_text`; fails when that text
// is not a semantic version. The package texts refer to compiled-in constants.
[[nodiscard]] platform::Result<platform::ProductIdentity> make_product_identity(
    std::string_view version_text);

}  // namespace tavik
