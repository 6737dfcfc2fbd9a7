// The URL Pattern Standard's constructor-string parser
// (section "constructor string parsing"): splits one pattern text such
// as "https://*.example.com/app/*" into its component pattern texts.
#pragma once

#include <string_view>

#include "platform/base/result.h"
#include "platform/url/pattern_init.h"

namespace platform::url {

// The component texts that `input` (valid UTF-8) gives; a component it does not give is absent.
// Fails on malformed group syntax or when compiling the scheme part fails.
[[nodiscard]] Result<PatternInit> parse_constructor_string(std::string_view input);

}  // namespace platform::url
