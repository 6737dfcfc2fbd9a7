// Plain records shared by the window operations, the backend and the modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/url/address.h"

namespace platform {

// The backend's identifier of one window (with its one web view); never reused within a process.
using WindowId = std::uint64_t;

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The filter of a window's main-frame navigations, in two steps run at different moments (UI
// thread, target in canonical form):
// - decide: before anything of the navigation is sent (and again for each redirect target); true
//   loads it. It has no effect of its own: the platform may ask it about a navigation that turns
//   out to be a frame's, which is not filtered.
// - refused: once a refusal of the main frame's navigation has taken hold (nothing was sent, the
//   page stayed); it hands the address on. Navigations the user did not start reach it only at a
//   bounded rate (NavigationHandOffLimit).
struct NavigationFilter {
  std::function<bool(const ParsedAddress& target)> decide;
  std::function<void(const ParsedAddress& target)> refused;
  explicit operator bool() const { return static_cast<bool>(decide); }
};

enum class DownloadStage : std::uint8_t { started, destination, finished };

// One event of a download, handed to the window's download handler. Every stage of one download
// carries the same `id`, and every download reaches `finished`.
// started (UI thread): the download has begun, before any response has come, so also for one
//   that fails before it. Returning false cancels the download.
// destination (a worker thread, once the response has come; the handler may block here):
//   `suggested_name` and `destination` hold the engine's defaults; the handler overwrites
//   `destination` with the path to save to, and returning false cancels the download.
// finished (UI thread): `destination` is the final path of the saved file, empty when the engine
//   reports none; `success` says whether the file was saved completely. A failed download leaves
//   no partial file at its destination. The result is ignored.
struct DownloadEvent {
  DownloadStage stage = DownloadStage::started;
  std::uint64_t id = 0;
  ParsedAddress source;
  std::string suggested_name;  // the name the server or the page suggested; may be empty
  std::filesystem::path destination;
  // Destination stage: how many bytes the engine adds to the file's name while it writes it, so
  // that a name of the file system's longest length less this still fits.
  std::size_t partial_suffix_length = 0;
  bool success = false;
};

// Kept shared between the start and the finish of every download of the window.
using DownloadHandler = std::function<bool(DownloadEvent& event)>;

enum class WindowEventKind : std::uint8_t {
  focus_gained,
  focus_lost,
  moved,
  resized,
  close_requested,
  destroyed,
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::focus_gained;
};

// Everything a window with one web view is created with. Unset optional fields keep the
// platform's defaults.
struct WebViewWindowSettings {
  std::string label;
  ParsedAddress start_address;  // canonical form; the local page is served by the platform
  std::string title;
  std::optional<std::string> user_agent;  // presented in place of the engine's own
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  std::optional<Rgba> window_background;
  std::optional<Rgba> view_background;
  // When false the platform installs no drop handler of its own, so drops reach the page.
  bool platform_drag_drop = true;
  NavigationFilter navigation_filter;  // none: every navigation loads
  DownloadHandler download_handler;    // none: the engine's default (Downloads, suggested name)
};

// The shell's name for the settings of window "main".
using MainViewWindowSettings = WebViewWindowSettings;

inline void install_navigation_filter(WebViewWindowSettings& settings, NavigationFilter filter) {
  settings.navigation_filter = std::move(filter);
}
inline void install_download_handler(WebViewWindowSettings& settings, DownloadHandler handler) {
  settings.download_handler = std::move(handler);
}

// The settings of a plain secondary window: no filter, no download handler, defaults otherwise.
struct PreviewWindowSettings {
  std::string label;
  ParsedAddress start_address;
  std::string title;
  LogicalSize inner_size{800, 600};
};

// The saved state of one window, as the window-state module keeps it.
struct WindowPlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;  // inner size, logical pixels
  std::uint32_t height = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

}  // namespace platform
