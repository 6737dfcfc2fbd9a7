/*
 * Implements the window operations by carrying each to the UI thread. on_window wraps one backend
 * call in run_on_ui_and_wait after checking there that the id is still open. run_page_script posts
 * instead of waiting when it is called off the UI thread. Whether a window is open is decided only
 * by the id list in core.windows under windows_mutex: create_window adds an entry, and
 * deliver_window_event removes it when the window is destroyed.
 */
#include "platform/runtime/window.h"

#include <algorithm>

#include "platform/runtime/app_core.h"
#include "platform/runtime/marshal.h"

namespace platform {
namespace {

Error closed_window(const Window& window) {
  return Error{"the window \"" + window.label + "\" is not open", ErrorKind::window_closed};
}

// The lock is released before the answer is used, so a window may close right after a true.
bool is_open(AppCore& core, WindowId id) {
  std::lock_guard lock(core.windows_mutex);
  return std::any_of(core.windows.begin(), core.windows.end(),
                     [&](const OpenWindow& open) { return open.id == id; });
}

// Runs one backend window operation on the UI thread and waits for its result.
template <class T>
Result<T> on_window(const Window& window, std::function<Result<T>(Backend&, WindowId)> work) {
  AppCore& core = core_of(window.app);
  // The backend, the handle and the window are copied into the closure, so the UI-thread work does
  // not depend on the caller's frame.
  std::shared_ptr<Backend> backend = core.backend;
  const AppHandle app = window.app;
  return run_on_ui_and_wait<T>(window.app, [backend, app, window, work = std::move(work)]() {
    // Checked inside the UI task, so a window that closed while the work waited answers
    // window_closed instead of reaching the backend.
    if (!is_open(core_of(app), window.id)) return Result<T>(closed_window(window));
    return work(*backend, window.id);
  });
}

Result<Window> create_window(const AppHandle& app, WebViewWindowSettings settings) {
  // The label check and the insert run in the same UI-thread task; the lock is dropped around the
  // backend call, which is made without windows_mutex held.
  return run_on_ui_and_wait<Window>(app, [app, settings = std::move(settings)]() -> Result<Window> {
    AppCore& core = core_of(app);
    {
      std::lock_guard lock(core.windows_mutex);
      for (const OpenWindow& open : core.windows) {
        if (open.label == settings.label) {
          return Error{"a window labelled \"" + settings.label + "\" is already open"};
        }
      }
    }
    auto id = core.backend->create_window(settings);
    if (!id) return id.error();
    {
      std::lock_guard lock(core.windows_mutex);
      // Registered before the module hooks run, so a hook that looks the window up by label finds
      // it open.
      core.windows.push_back(OpenWindow{settings.label, *id});
    }
    Window window{share_app_handle(app), settings.label, *id};
    // Each module's hook runs in module order before the window is handed back to its creator.
    for (const ShellModule& module : core.modules) {
      if (module.on_window_created) module.on_window_created(window);
    }
    return window;
  });
}

}  // namespace

std::optional<Window> find_window_by_label(const AppHandle& app, std::string_view label) {
  AppCore& core = core_of(app);
  std::lock_guard lock(core.windows_mutex);
  for (const OpenWindow& open : core.windows) {
    if (open.label == label) return Window{share_app_handle(app), open.label, open.id};
  }
  return std::nullopt;
}

Result<void> load_address(const Window& window, const ParsedAddress& address) {
  return on_window<void>(window, [address](Backend& backend, WindowId id) {
    return backend.load_address(id, address);
  });
}

Result<void> run_page_script(const Window& window, std::string script) {
  AppCore& core = core_of(window.app);
  // On the UI thread the script goes straight to the backend, with no posting.
  if (core.backend->is_ui_thread()) {
    if (!is_open(core, window.id)) return closed_window(window);
    return core.backend->run_page_script(window.id, script);
  }
  // Posted, not awaited: a caller off the UI thread may hold a lock while it hands a script over.
  if (!is_open(core, window.id)) return closed_window(window);
  const AppHandle app = window.app;
  const WindowId id = window.id;
  const bool posted = core.backend->post_to_ui([app, id, script = std::move(script)] {
    AppCore& ui_core = core_of(app);
    if (is_open(ui_core, id)) (void)ui_core.backend->run_page_script(id, script);
  });
  // A false from post_to_ui is reported with the same error kind as a closed window.
  if (!posted) return Error{"the user interface is no longer running", ErrorKind::window_closed};
  return {};
}

Result<void> change_view_zoom(const Window& window, double factor) {
  return on_window<void>(window, [factor](Backend& backend, WindowId id) {
    return backend.set_view_zoom(id, factor);
  });
}

Result<std::string> query_view_address(const Window& window) {
  return on_window<std::string>(
      window, [](Backend& backend, WindowId id) { return backend.view_address(id); });
}

Result<bool> query_window_shown(const Window& window) {
  return on_window<bool>(window,
                         [](Backend& backend, WindowId id) { return backend.is_window_shown(id); });
}

Result<bool> query_window_iconic(const Window& window) {
  return on_window<bool>(
      window, [](Backend& backend, WindowId id) { return backend.is_window_iconic(id); });
}

Result<void> reveal_window(const Window& window) {
  return on_window<void>(window,
                         [](Backend& backend, WindowId id) { return backend.reveal_window(id); });
}

Result<void> hide_window(const Window& window) {
  return on_window<void>(window,
                         [](Backend& backend, WindowId id) { return backend.hide_window(id); });
}

Result<void> restore_window(const Window& window) {
  return on_window<void>(window,
                         [](Backend& backend, WindowId id) { return backend.restore_window(id); });
}

Result<void> bring_window_to_front(const Window& window) {
  return on_window<void>(
      window, [](Backend& backend, WindowId id) { return backend.bring_window_to_front(id); });
}

Result<void> set_taskbar_overlay(const Window& window, const std::optional<PixelImage>& image) {
  return on_window<void>(window, [image](Backend& backend, WindowId id) {
    return backend.set_overlay_icon(id, image);
  });
}

Result<Window> create_main_view_window(const AppHandle& app, MainViewWindowSettings settings) {
  // MainViewWindowSettings is the same type, so the settings pass through unchanged.
  return create_window(app, std::move(settings));
}

// Only these four fields are carried over; every other setting, the filter and download handler
// included, keeps the WebViewWindowSettings default.
Result<Window> create_preview_window(const AppHandle& app, PreviewWindowSettings settings) {
  WebViewWindowSettings full;
  full.label = std::move(settings.label);
  full.start_address = std::move(settings.start_address);
  full.title = std::move(settings.title);
  full.inner_size = settings.inner_size;
  return create_window(app, std::move(full));
}

}  // namespace platform
