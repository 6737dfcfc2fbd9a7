// The command line this process was started with.
#pragma once

#include <string>
#include <vector>

namespace platform {

// This process's arguments as the kernel holds them (/proc/self/cmdline), the program's own path
// first; empty when they cannot be read. Any thread.
std::vector<std::string> own_command_line();

}  // namespace platform
