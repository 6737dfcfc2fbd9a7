/*
 * Reads environment variables as UTF-8 text and writes whole lines to standard error.
 */
#include "platform/runtime/environment.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/base/utf8.h"

namespace platform {

std::optional<std::string> read_env_setting(std::string_view name) {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  // A set value that is not valid UTF-8 reads as unset, the same as a missing one.
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

void print_to_stderr(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    // An error or a zero-byte write ends the loop, and the rest of the line is dropped.
    if (written <= 0) break;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace platform
