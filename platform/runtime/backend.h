// The backend interface: everything the platform needs of the windowing system, the web engine and
// the desktop. Implemented twice: platform/gtk (GTK 3 + WebKitGTK) and platform/testing (in
// memory).
//
// Threads: methods marked "UI thread" are called only on the UI thread; the runtime carries calls
// from other threads there with post_to_ui. Methods marked "any thread" may be called anywhere;
// those marked "may block" are called only from worker threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/pixel_image.h"
#include "platform/base/result.h"
#include "platform/runtime/fatal.h"
#include "platform/runtime/handlers.h"
#include "platform/runtime/task.h"
#include "platform/runtime/window_types.h"
#include "platform/url/address.h"

namespace platform {

struct AppDescriptor;
enum class BodyFault : std::uint8_t;  // page_input.h

// One page command as the engine delivered it, before the grant check.
struct PageCommand {
  std::string command;        // the key the page sent (the last path segment of the bridge address)
  std::string body;           // the JSON text of the arguments; empty reads as {}
  std::string webview_label;  // the calling web view; the window's label for single-view windows
  std::string window_label;
  WindowId window_id = 0;
  // The caller's address as the engine attests it: the Origin header on the bridge scheme, or the
  // page's address on the fallback channel (already checked against the view's own address).
  std::string caller_address;
  // Whether the backend attests the caller as one of its own local pages: a document it served
  // itself, shown as the top document of its view. Only then does the local origin count as local;
  // the same origin from anywhere else (a network document, a frame) is judged as a remote caller.
  bool local_page = false;
  // For a backend that has not read the body yet (then `body` is unused): reads it once the
  // request is admitted, never for a refused one. It stops at MAX_COMMAND_BODY_BYTES, does not
  // block the UI thread, and calls back once on the UI thread with the text or the fault
  // (BodyFault::too_large) that stopped it.
  using BodyDone = std::function<void(std::string body, BodyFault fault)>;
  std::function<void(BodyDone done)> read_body;
  // Sends the answer to the page. Called exactly once, on the UI thread.
  std::function<void(Result<nlohmann::json> answer)> reply;
};

// What the runtime gives the backend when it is attached. The hooks run on the UI thread and hold
// only a weak reference to the application.
struct BackendContext {
  std::shared_ptr<const AppDescriptor> descriptor;  // icon, app identifier, assets, page scripts
  std::vector<std::string> page_scripts;  // injected at document start in every frame of every view
  bool page_console_on_stdout = false;    // every view writes its page's console to stdout
  std::function<void(PageCommand command)> deliver_page_command;
  std::function<void(WindowId window, const WindowEvent& event)> deliver_window_event;
  std::function<void(std::string_view item_id)> deliver_menu_event;
};

// Registry of the platform commands a backend serves itself (start dragging, maximise toggle,
// menus).
class PlatformCommandRegistry {
 public:
  virtual ~PlatformCommandRegistry() = default;
  virtual void add(std::string key, PlatformCommandHandler handler) = 0;
};

enum class KnownFolder : std::uint8_t { user_data, downloads };

enum class InstanceRole : std::uint8_t {
  primary,     // this process is the one running instance
  handed_over  // another instance runs and has received this start's arguments
};

class Backend {
 public:
  virtual ~Backend() = default;

  // --- Start-up (main thread, inside assemble_application) ---
  virtual Result<void> attach(BackendContext context) = 0;
  virtual void register_platform_commands(PlatformCommandRegistry& registry) = 0;
  // Claims the per-user single instance named `app_identifier`. As primary, `on_second` is called
  // on the UI thread with each later start's arguments and working directory.
  virtual Result<InstanceRole> claim_single_instance(
      const std::string& app_identifier,
      std::function<void(std::vector<std::string>, std::string)> on_second) = 0;

  // --- Marshalling (any thread) ---
  virtual bool is_ui_thread() const = 0;
  // Queues `task` to run on the UI thread and returns at once. From the moment the loop is asked
  // to end (quit_event_loop, relaunch) it returns false and destroys the task unrun. A queued task
  // that never runs is destroyed, never leaked: whoever waits on it is released.
  virtual bool post_to_ui(Task task) = 0;

  // --- Event loop (main thread) ---
  // Runs the loop on the calling thread, calling `on_ready` once when it is ready; returns the
  // exit code when the loop ends. The loop ends by quit_event_loop or relaunch, or with exit code 0
  // when the last window has closed; a loop asked to end before it runs returns at once, without
  // calling `on_ready`.
  virtual int run_event_loop(Task on_ready) = 0;
  // Ends the loop with `exit_code`; the tasks still queued are destroyed unrun. Any thread.
  virtual void quit_event_loop(int exit_code) = 0;
  // Ends the loop as quit_event_loop(0) does and asks for the program to start anew once the
  // loop has returned. Any thread.
  virtual void relaunch() = 0;
  // Whether the loop was ended by relaunch(). Main thread, after run_event_loop returned.
  virtual bool relaunch_requested() const = 0;
  // Starts the program anew with its own arguments, called after the loop ended by relaunch() and
  // the modules' exit hooks have run. The real backend replaces the process and returns only with
  // the reason it could not; the in-memory backend records the start and returns. Main thread.
  virtual Result<void> start_anew() = 0;
  // After the loop has ended, the step of the program's shut-down between the modules' exit hooks
  // and the backend's release: destroys every window still open, without asking, each reporting
  // destroyed; what the windows held (their handlers, timers, signal connections) goes with them.
  // UI thread.
  virtual void close_windows() = 0;

  // --- Windows (UI thread) ---
  virtual Result<WindowId> create_window(const WebViewWindowSettings& settings) = 0;
  virtual Result<void> load_address(WindowId window, const ParsedAddress& address) = 0;
  virtual Result<void> run_page_script(WindowId window, const std::string& script) = 0;
  virtual Result<void> set_view_zoom(WindowId window, double factor) = 0;
  virtual Result<std::string> view_address(WindowId window) = 0;
  virtual Result<bool> is_window_shown(WindowId window) = 0;
  virtual Result<bool> is_window_iconic(WindowId window) = 0;
  virtual Result<void> reveal_window(WindowId window) = 0;
  virtual Result<void> hide_window(WindowId window) = 0;
  virtual Result<void> restore_window(WindowId window) = 0;
  virtual Result<void> bring_window_to_front(WindowId window) = 0;
  virtual Result<void> set_overlay_icon(WindowId window,
                                        const std::optional<PixelImage>& image) = 0;
  virtual Result<WindowPlacement> window_placement(WindowId window) = 0;
  // Applies a saved placement; one that would lie off every monitor is moved back on screen.
  virtual Result<void> apply_window_placement(WindowId window,
                                              const WindowPlacement& placement) = 0;

  // --- Desktop (any thread) ---
  // Shows a desktop notification. May block (a daemon that never answers); called only from the
  // notices worker thread.
  virtual Result<void> show_desktop_notice(const std::string& title, const std::string& body) = 0;
  // Opens `address` with the system's default handler; returns without waiting for the handler.
  virtual Result<void> open_with_system_handler(const std::string& address) = 0;
  // The user's folder of that kind as the desktop names it (the folder may not exist yet), or none
  // when the desktop names none; never a stand-in such as the temporary folder.
  virtual std::optional<std::filesystem::path> known_folder(KnownFolder folder) = 0;
};

// A backend's UI-thread-only entry points call this first. In debug and sanitizer builds
// (TAVIK_ASSERT_THREADS) a call from another thread is fatal and names the caller; other builds
// check nothing.
inline void assert_ui_thread([[maybe_unused]] const Backend& backend,
                             [[maybe_unused]] const char* caller = __builtin_FUNCTION()) {
#ifdef TAVIK_ASSERT_THREADS
  if (!backend.is_ui_thread()) {
    fatal(std::string(caller) + " was called off the UI thread");
  }
#endif
}

}  // namespace platform
