/*
 * Wraps the three operating-system calls the updater needs. There is a Windows implementation, and
 * a fallback for other systems that reads /proc and refuses to start programs.
 */
#include "platform/modules/updater/system_process.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include "platform/modules/updater/wide_text.h"
#else
#include <system_error>

#include "platform/base/command_line.h"
#endif

namespace platform {

#ifdef _WIN32

namespace {

// Frees what CommandLineToArgvW allocated.
struct LocalMemory {
  HLOCAL memory;
  ~LocalMemory() {
    if (memory != nullptr) LocalFree(memory);
  }
};

}  // namespace

std::filesystem::path own_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  // The buffer doubles from MAX_PATH (260) until the path fits, as in 260, 520 and so on up to
  // 33280, and gives up once the buffer has reached 32768 characters or more.
  while (true) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the path was cut off, so only a shorter length is a
    // full path.
    if (length < buffer.size()) return std::filesystem::path(buffer.substr(0, length));
    if (buffer.size() >= 32768) return {};  // the longest path Windows has
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> program_arguments_at_start() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return arguments;
  // Frees argv when the function returns, after every argument has been converted.
  const LocalMemory owner{argv};
  // Starts at 1 to leave out the program's own path.
  for (int i = 1; i < count; ++i) arguments.push_back(to_utf8(argv[i]));
  return arguments;
}

Result<void> start_program(const std::filesystem::path& program, const std::string& parameters) {
  const std::wstring wide_parameters = to_utf16(parameters);
  // ShellExecuteW answers a number above 32 when the program started, an error code otherwise.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", program.c_str(), wide_parameters.c_str(), nullptr, SW_SHOW));
  // Values 0 to 32 are the system's error codes, and the code is reported in the error text.
  if (result <= 32) {
    return Error{"the system did not start it (code " + std::to_string(result) + ")"};
  }
  return {};
}

#else

std::filesystem::path own_executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : path;
}

std::vector<std::string> program_arguments_at_start() {
  std::vector<std::string> arguments = own_command_line();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

Result<void> start_program(const std::filesystem::path&, const std::string&) {
  return Error{"this system cannot start Windows installers"};
}

#endif

}  // namespace platform
