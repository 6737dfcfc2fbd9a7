#include "platform/runtime/fatal.h"

#include <cstdlib>
#include <string>

#include "platform/runtime/environment.h"

namespace platform {

void fatal(std::string_view message) {
  // One write of the whole line, so lines of two threads failing at once do not interleave.
  print_to_stderr(message);
  std::_Exit(FATAL_EXIT_CODE);
}

void terminate_process(int exit_code) { std::_Exit(exit_code); }

}  // namespace platform
