#include "platform/runtime/fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

void fatal(std::string_view message) {
  std::string line(message);
  line.push_back('\n');
  // One write, so lines of two threads failing at once do not interleave.
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) break;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  std::_Exit(FATAL_EXIT_CODE);
}

void terminate_process(int exit_code) { std::_Exit(exit_code); }

}  // namespace platform
