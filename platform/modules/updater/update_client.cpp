#include <system_error>

#include "platform/modules/updater/semantic_version.h"
#include "platform/modules/updater/update_address.h"
#include "platform/modules/updater/updater.h"

#ifdef _WIN32
#include <windows.h>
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

Result<UpdateClient> prepare_update_client(UpdateSettings settings) {
  if (settings.endpoints.empty()) return update_error(UpdateFailure::no_endpoint);
  for (const auto& endpoint : settings.endpoints) {
    if (!has_https_scheme(endpoint)) {
      return update_error(UpdateFailure::endpoint_not_https, endpoint);
    }
  }
  if (!parse_semantic_version(settings.running_version)) {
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
