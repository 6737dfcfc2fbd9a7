// Absolute addresses the updater requests.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform {

// Parses `text` as an absolute address by the WHATWG URL Standard and gives its serialisation;
// the error says why it is none.
[[nodiscard]] Result<std::string> parse_update_address(std::string_view text);

// True when the text's scheme is https (letter case and leading white space ignored, as the
// address parser does).
bool has_https_scheme(std::string_view text);

}  // namespace platform
