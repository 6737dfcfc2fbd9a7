/*
 * Routes menu item identifiers to reloads, zoom steps and the server chooser. Reloads and the
 * chooser act only while window "main" exists.
 */
#include "src/menu_events.h"

#include "platform/runtime/debug_log.h"
#include "platform/runtime/window.h"
#include "src/home.h"
#include "src/liveness.h"
#include "src/zoom.h"

namespace tavik {

void handle_menu_event(const platform::AppHandle& app, std::string_view item_id) {
  if (item_id == MENU_RELOAD) {
    reload_main(app);
  } else if (item_id == MENU_ZOOM_IN) {
    step_zoom(app, +1);
  } else if (item_id == MENU_ZOOM_OUT) {
    step_zoom(app, -1);
  } else if (item_id == MENU_ZOOM_RESET) {
    // Reset applies 1.0 directly instead of stepping back.
    apply_zoom(app, 1.0);
  } else if (item_id == MENU_SERVER_SWITCH) {
    show_server_chooser(app);
  }
}

void reload_main(const platform::AppHandle& app) {
  const auto main_window = platform::find_window_by_label(app, MAIN_WINDOW_LABEL);
  if (!main_window) return;
  // The target is read from the window before loading, so an allowed current page is reloaded in
  // place.
  reload_main_at(app, *main_window, reload_target(app, *main_window));
}

void show_server_chooser(const platform::AppHandle& app) {
  const auto main_window = platform::find_window_by_label(app, MAIN_WINDOW_LABEL);
  if (!main_window) return;
  // The bootstrap page opens its company-server form at once for this query.
  platform::drop_failure("open the server chooser",
                         platform::load_address(*main_window, local_page_address("server=1")));
}

}  // namespace tavik
