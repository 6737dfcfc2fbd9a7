// What the updater asks of the operating system: this program's own path and arguments, and
// starting another program. The updater's only system calls for Windows live behind these three
// functions, so the rest of it stays portable and the Windows side can be built and run alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace platform {

// This executable's full path (GetModuleFileNameW, or /proc/self/exe); empty when the system
// cannot tell. Any thread.
std::filesystem::path own_executable_path();

// The arguments this process was started with, without its own path, as the system recorded them
// (the Windows command line split by CommandLineToArgvW, or /proc/self/cmdline); empty when they
// cannot be read. Any thread.
std::vector<std::string> program_arguments_at_start();

// Starts `program` with the verb "open", `parameters` as its command line after the program's
// name, no working folder and its window shown, and returns without waiting for it. An error when
// the system did not start it; on systems other than Windows always an error, since there is no
// Windows installer to start. Any thread.
[[nodiscard]] Result<void> start_program(const std::filesystem::path& program,
                                         const std::string& parameters);

}  // namespace platform
