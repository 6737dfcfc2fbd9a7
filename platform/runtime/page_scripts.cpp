/*
 * Lists the compiled-in page scripts in a fixed order.
 */
#include "platform/runtime/page_scripts.h"

namespace platform {
namespace {
#include "platform/runtime/page_scripts_data.inc"
}  // namespace

const std::vector<std::string_view>& platform_page_scripts() {
  // Built on the first call only; the views point at the compiled-in constants, which last for the
  // whole process.
  static const std::vector<std::string_view> scripts = {
      core_page_script,   dialogs_page_script, notifications_page_script,
      opener_page_script, updater_page_script, window_state_page_script};
  return scripts;
}

std::string_view bridge_fallback_script() { return bridge_fallback_page_script; }

}  // namespace platform
