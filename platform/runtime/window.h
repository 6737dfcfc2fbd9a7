// Windows and their web views. Every operation may be called from any thread: off the UI thread it
// is carried to the UI thread (marshal.h); operations with an answer wait for it there, the others
// post and return. A window that has closed answers every operation with an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/pixel_image.h"
#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/window_types.h"
#include "platform/url/address.h"

namespace platform {

// One open window with its one web view, as the platform hands it out. A plain value: copies
// refer to the same window.
struct Window {
  AppHandle app;
  std::string label;
  WindowId id = 0;
};

// The open window labelled exactly `label`, or none. Any thread.
std::optional<Window> find_window_by_label(const AppHandle& app, std::string_view label);

// Starts a navigation of the window's web view to `address` (canonical form). Fails when the window
// has closed or the engine refuses the address. A view stuck in a script loop is ended first.
[[nodiscard]] Result<void> load_address(const Window& window, const ParsedAddress& address);

// Hands `script` to the web view's top frame and returns without waiting for it to run; the
// script's outcome is not reported. Never waits for the UI thread.
[[nodiscard]] Result<void> run_page_script(const Window& window, std::string script);

// Sets the web view's zoom factor (1.0 is 100 %).
[[nodiscard]] Result<void> change_view_zoom(const Window& window, double factor);

// The address the web view shows now, in canonical form. Waits for the UI thread without a time
// limit; fails when the UI side cannot answer (window closed, event loop ended).
[[nodiscard]] Result<std::string> query_view_address(const Window& window);

// Whether the window is shown (mapped), and whether it is minimised.
[[nodiscard]] Result<bool> query_window_shown(const Window& window);
[[nodiscard]] Result<bool> query_window_iconic(const Window& window);

// Shows the window; brings it back from the minimised state; gives it the keyboard focus in front
// (a minimised window is only raised: it stays minimised).
[[nodiscard]] Result<void> reveal_window(const Window& window);
[[nodiscard]] Result<void> restore_window(const Window& window);
// Hides the window; it stays open.
[[nodiscard]] Result<void> hide_window(const Window& window);
[[nodiscard]] Result<void> bring_window_to_front(const Window& window);

// With an image: the badge shown over the window's taskbar entry (on this system the window icon
// with the image composited); with none: the plain icon again.
[[nodiscard]] Result<void> set_taskbar_overlay(const Window& window,
                                               const std::optional<PixelImage>& image);

// Opens a window with one web view at the settings' start address. Fails when a window with that
// label is open or the backend cannot build it. The window-state module may restore a saved
// placement over the given size. Any thread (carried to the UI thread and waited for).
[[nodiscard]] Result<Window> create_main_view_window(const AppHandle& app,
                                                     MainViewWindowSettings settings);

// Opens a plain window (no navigation filter, no download handler) at an external address.
[[nodiscard]] Result<Window> create_preview_window(const AppHandle& app,
                                                   PreviewWindowSettings settings);

}  // namespace platform
