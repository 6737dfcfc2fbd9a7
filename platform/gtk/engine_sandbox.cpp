#include "platform/gtk/engine_sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/runtime/environment.h"

namespace platform::gtk {
namespace {

// The engine runs these two helpers from fixed places.
constexpr const char* SANDBOX_LAUNCHER = "/usr/bin/bwrap";
constexpr const char* BUS_FILTER = "/usr/bin/xdg-dbus-proxy";

// A kernel setting holding a number, or nothing when the file is absent or unreadable.
std::optional<long> read_kernel_number(const char* path) {
  std::ifstream file(path);
  long value = 0;
  if (!(file >> value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> sandbox_unavailable_reason() {
  for (const char* helper : {SANDBOX_LAUNCHER, BUS_FILTER}) {
    if (access(helper, X_OK) != 0) return std::string(helper) + " is missing";
  }
  // A set-user-id launcher makes its namespaces itself; otherwise it needs user namespaces.
  struct stat launcher {};
  if (stat(SANDBOX_LAUNCHER, &launcher) == 0 && (launcher.st_mode & S_ISUID) != 0) {
    return std::nullopt;
  }
  if (read_kernel_number("/proc/sys/user/max_user_namespaces").value_or(1) <= 0) {
    return std::string("the kernel allows no user namespaces");
  }
  // Debian's switch for unprivileged user namespaces; absent on kernels that always allow them.
  if (geteuid() != 0 &&
      read_kernel_number("/proc/sys/kernel/unprivileged_userns_clone").value_or(1) == 0) {
    return std::string("the kernel allows no unprivileged user namespaces");
  }
  return std::nullopt;
}

bool confine_page_processes(WebKitWebContext* context) {
  if (auto reason = sandbox_unavailable_reason()) {
    print_to_stderr("web pages run without the process sandbox: " + *reason);
    return false;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  return true;
}

}  // namespace platform::gtk
