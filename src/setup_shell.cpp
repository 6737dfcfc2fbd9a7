/*
 * Sets up window "main" at startup. setup_shell reads the environment, picks the start address,
 * restores the company server, registers the home address, creates the window from
 * main_window_settings and then restores its zoom. The settings carry the navigation filter and a
 * download handler, and both hold the application only weakly.
 */
#include "src/setup_shell.h"

#include <utility>

#include "platform/runtime/debug_log.h"
#include "platform/runtime/window.h"
#include "src/company_server.h"
#include "src/downloads.h"
#include "src/liveness.h"
#include "src/navigation.h"
#include "src/zoom.h"

namespace tavik {

platform::WebViewWindowSettings main_window_settings(const platform::AppHandle& app,
                                                     const platform::ParsedAddress& start_address,
                                                     const std::optional<DevOrigin>& dev_origin) {
  platform::WebViewWindowSettings settings;
  settings.label = std::string(MAIN_WINDOW_LABEL);
  settings.start_address = start_address;
  settings.title = std::string(MAIN_WINDOW_TITLE);
  settings.user_agent = std::string(MAIN_USER_AGENT);
  settings.inner_size = MAIN_INNER_SIZE;
  settings.min_inner_size = MAIN_MIN_INNER_SIZE;
  settings.window_background = MAIN_BACKGROUND;
  settings.view_background = MAIN_BACKGROUND;
  // Files dragged onto the window go to the page's own drop handling.
  settings.platform_drag_drop = false;
  platform::install_navigation_filter(settings, main_navigation_filter(app, dev_origin));
  // Weak for the same reason as the filter's; a download of an ended application is cancelled.
  platform::install_download_handler(
      settings, [weak = platform::weak_app_handle(app)](platform::DownloadEvent& event) {
        const platform::AppHandle live = platform::lock_app_handle(weak);
        return live && handle_download(live, event);
      });
  return settings;
}

platform::Result<void> setup_shell(const platform::AppHandle& app,
                                   const ShellEnvironment& outside) {
  const platform::EnvironmentReader environment =
      outside.environment ? outside.environment : platform::process_environment();
  const auto debug_log = environment(DEBUG_LOG_VARIABLE);
  // Logging is on only when the variable is set to a non-empty value; set but empty leaves it off.
  platform::enable_debug_log(debug_log && !debug_log->empty());
  const auto dev_address = read_dev_address(environment);
  std::optional<DevOrigin> origin;
  if (dev_address) origin = dev_origin(*dev_address);
  // When a development address is given, it is both where the window starts and the origin the
  // navigation filter lets through.
  const platform::ParsedAddress start_address = dev_address ? *dev_address : local_page_address();

  const auto server = restore_server(app);

  // A HomeUrl already registered stays; this value is then dropped.
  (void)platform::add_shared_state_at_run_time(
      app, HomeUrl{platform::SharedValue<platform::ParsedAddress>(
               choose_home_address(dev_address, server))});

  auto main =
      platform::create_main_view_window(app, main_window_settings(app, start_address, origin));
  // On failure, zoom is not restored and the watchdog is not started.
  if (!main) return main.error();

  restore_zoom(app, *main);
  if (outside.start_watchdog) start_liveness_watchdog(app);
  return {};
}

}  // namespace tavik
