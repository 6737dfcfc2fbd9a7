// Template variables of update endpoint addresses.
#pragma once

#include <string>
#include <string_view>

#include "platform/modules/updater/updater.h"

namespace platform {

// Replaces {{current_version}} (percent-encoding controls, "+" and non-ASCII bytes),
// {{target}}, {{arch}} and {{bundle_type}}: first their percent-encoded forms, which is how they
// stand in the path of a parsed address, then their plain forms, everywhere in the text.
std::string fill_endpoint_template(std::string_view endpoint, std::string_view running_version,
                                   const UpdateTarget& target);

}  // namespace platform
