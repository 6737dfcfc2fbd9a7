/*
 * Builds the compile-time target description and checks the settings into an UpdateClient that
 * knows its own executable path.
 */
#include "platform/modules/updater/system_process.h"
#include "platform/modules/updater/update_address.h"
#include "platform/modules/updater/updater.h"

namespace platform {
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
  // With installer_kind "unknown", update_platform_keys offers only the os-arch key, such as
  // "linux-x86_64".
  target.installer_kind = "unknown";
  return target;
}

Result<UpdateClient> prepare_update_client(UpdateSettings settings) {
  if (settings.endpoints.empty()) return update_error(UpdateFailure::no_endpoint);
  for (const auto& endpoint : settings.endpoints) {
    // The scheme is checked on the raw endpoint text, before any template filling.
    if (!has_https_scheme(endpoint)) {
      return update_error(UpdateFailure::endpoint_not_https, endpoint);
    }
  }
  auto executable = own_executable_path();
  // A path with no folder part, such as a bare file name, is refused.
  if (executable.empty() || !executable.has_parent_path() || executable.parent_path().empty()) {
    return update_error(UpdateFailure::executable_path_unknown);
  }
  UpdateClient client;
  client.settings_ = std::move(settings);
  client.executable_path_ = std::move(executable);
  return client;
}

}  // namespace platform
