// The process environment and standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of environment variable `name`, or none when it is unset or not valid UTF-8. An empty
// value is returned as empty text. Any thread.
std::optional<std::string> read_env_setting(std::string_view name);

// Writes `text` and a line break to standard error in one write. Any thread.
void print_to_stderr(std::string_view text);

}  // namespace platform
