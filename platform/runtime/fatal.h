// Errors the process cannot go on from.
#pragma once

#include <string_view>

namespace platform {

// The exit code of every fatal error.
inline constexpr int FATAL_EXIT_CODE = 101;

// Writes `message` and a line break to standard error and ends the process with exit code 101,
// without unwinding and without a dialog. Any thread. A lock that another thread would find
// "poisoned" in other runtimes never exists here: what would poison it ends the process instead.
[[noreturn]] void fatal(std::string_view message);

// Ends the process at once with `exit_code`, running no destructors and no exit handlers. Any
// thread.
[[noreturn]] void terminate_process(int exit_code);

}  // namespace platform
