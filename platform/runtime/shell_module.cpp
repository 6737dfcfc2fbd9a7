#include "platform/runtime/shell_module.h"

#include <array>

#include "platform/runtime/app_core.h"

namespace platform {

bool is_reserved_module_name(std::string_view name) {
  // The platform's own command groups; a module of that name would shadow their command keys.
  static constexpr std::array<std::string_view, 11> RESERVED = {
      "core",      "app",  "event",   "image",  "menu", "path",
      "resources", "tray", "webview", "window", ""};
  for (std::string_view reserved : RESERVED) {
    if (name == reserved) return true;
  }
  return name.find(':') != std::string_view::npos;
}

bool is_module_attached(const AppHandle& app, std::string_view module_name) {
  for (const ShellModule& module : core_of(app).modules) {
    if (module.name == module_name) return true;
  }
  return false;
}

}  // namespace platform
