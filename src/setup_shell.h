// The setup hook: where window "main" starts, the home address, window "main" itself, its zoom
// and the liveness watchdog.
#pragma once

#include <optional>
#include <string_view>

#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/known_folders.h"
#include "platform/runtime/window_types.h"
#include "platform/url/address.h"
#include "src/home.h"
#include "tavik_config.h"

namespace tavik {

inline constexpr std::string_view MAIN_WINDOW_TITLE = TAVIK_MAIN_WINDOW_TITLE;
// Presented in place of the engine's own, so the hosted application serves its desktop pages.
inline constexpr std::string_view MAIN_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0";
inline constexpr platform::LogicalSize MAIN_INNER_SIZE{1360, 860};
inline constexpr platform::LogicalSize MAIN_MIN_INNER_SIZE{720, 480};
// The bootstrap page's background, "#1a1d21", so no white flash shows before it paints.
inline constexpr platform::Rgba MAIN_BACKGROUND{26, 29, 33, 255};

// What the setup hook reads from outside the program; tests pass their own.
struct ShellEnvironment {
  platform::EnvironmentReader environment;  // none: the process environment
  bool start_watchdog = true;
};

// The settings window "main" is built with, its navigation filter and download handler included.
platform::WebViewWindowSettings main_window_settings(const platform::AppHandle& app,
                                                     const platform::ParsedAddress& start_address,
                                                     const std::optional<DevOrigin>& dev_origin);

// The startup hook (UI thread, once, before any window exists). Its only error is that of building
// window "main", which the platform treats as fatal.
[[nodiscard]] platform::Result<void> setup_shell(const platform::AppHandle& app,
                                                 const ShellEnvironment& outside);

}  // namespace tavik
