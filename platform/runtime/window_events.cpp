// Window and menu events from the backend, handed on the UI thread to the modules and then to the
// application's handlers.
#include "platform/runtime/app_core.h"

namespace platform {

void deliver_window_event(const AppHandle& app, WindowId id, const WindowEvent& event) {
  AppCore& core = core_of(app);
  std::optional<Window> window;
  {
    std::lock_guard lock(core.windows_mutex);
    for (auto it = core.windows.begin(); it != core.windows.end(); ++it) {
      if (it->id != id) continue;
      window = Window{share_app_handle(app), it->label, it->id};
      if (event.kind == WindowEventKind::destroyed) core.windows.erase(it);
      break;
    }
  }
  if (!window) return;
  for (const ShellModule& module : core.modules) {
    if (module.on_window_event) module.on_window_event(*window, event);
  }
  if (core.window_event_handler) core.window_event_handler(*window, event);
}

void deliver_menu_event(const AppHandle& app, std::string_view item_id) {
  AppCore& core = core_of(app);
  if (core.menu_event_handler) core.menu_event_handler(app, item_id);
}

}  // namespace platform
