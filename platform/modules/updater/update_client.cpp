#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/modules/updater/update_address.h"
#include "platform/modules/updater/update_version.h"
#include "platform/modules/updater/updater.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>
#endif

#ifndef TAVIK_UPDATER_INSTALLER_KIND
#define TAVIK_UPDATER_INSTALLER_KIND "unknown"
#endif

namespace platform {
namespace {

std::filesystem::path own_executable_path() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::filesystem::path(buffer.substr(0, length));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : path;
#endif
}

}  // namespace

UpdateTarget build_update_target() {
  UpdateTarget target;
#if defined(_WIN32)
  target.os = "windows";
#elif defined(__APPLE__)
  target.os = "darwin";
#else
  target.os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  target.arch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  target.arch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  target.arch = "i686";
#else
  target.arch = "unknown";
#endif
  target.installer_kind = TAVIK_UPDATER_INSTALLER_KIND;
  return target;
}

std::vector<std::string> program_arguments_at_start() {
  std::vector<std::string> arguments;
#ifdef _WIN32
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) {
      WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text.data(), size, nullptr, nullptr);
    }
    arguments.push_back(std::move(text));
  }
  LocalFree(argv);
#else
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  bool own_path = true;
  while (start < text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    if (!own_path) arguments.push_back(text.substr(start, end - start));
    own_path = false;
    start = end + 1;
  }
#endif
  return arguments;
}

Result<UpdateClient> prepare_update_client(UpdateSettings settings) {
  if (settings.endpoints.empty()) return update_error(UpdateFailure::no_endpoint);
  for (const auto& endpoint : settings.endpoints) {
    if (!has_https_scheme(endpoint)) {
      return update_error(UpdateFailure::endpoint_not_https, endpoint);
    }
  }
  if (!parse_update_version(settings.running_version)) {
    return update_error(UpdateFailure::running_version_invalid, settings.running_version);
  }
  auto executable = own_executable_path();
  if (executable.empty() || !executable.has_parent_path() || executable.parent_path().empty()) {
    return update_error(UpdateFailure::executable_path_unknown);
  }
  UpdateClient client;
  client.settings_ = std::move(settings);
  client.executable_path_ = std::move(executable);
  return client;
}

}  // namespace platform
