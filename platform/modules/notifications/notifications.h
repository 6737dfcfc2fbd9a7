// Desktop notifications. Posting never blocks the caller: notices are shown one after another on
// the module's own worker thread, so a notification daemon that hangs delays only later notices.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/shell_module.h"

namespace platform {

inline constexpr std::string_view NOTIFICATION_MODULE = "notification";

ShellModule enable_desktop_notices();

// A notice ready to be posted.
struct DesktopNotice {
  AppHandle app;
  std::string title;
  std::string body;
};

// A new notice of the application's notification module; fails when the module is not attached.
// Any thread.
[[nodiscard]] Result<DesktopNotice> prepare_desktop_notice(const AppHandle& app, std::string title,
                                                           std::string body);

// Hands the notice to the module and returns before it is shown. Fails only when the module is
// not attached; a failure to show it is dropped. Any thread.
[[nodiscard]] Result<void> post_desktop_notice(DesktopNotice notice);

}  // namespace platform
