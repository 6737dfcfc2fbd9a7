/*
 * Reads /proc/self/cmdline in one pass and splits it at NUL bytes into the process's arguments.
 */
#include "platform/base/command_line.h"

#include <fstream>
#include <iterator>

namespace platform {

std::vector<std::string> own_command_line() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Each argument ends with a NUL, the last one included.
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    // A missing final NUL still yields the last argument, and an unreadable file gives an empty
    // string and so no arguments; for "a\0\0b\0" the result is a, an empty argument and b.
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace platform
