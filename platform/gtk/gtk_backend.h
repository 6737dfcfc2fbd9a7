// The real backend: GTK 3 windows with one WebKitGTK web view each, the local pages on the asset
// scheme, the command bridge, the application menu and the desktop services.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/gtk/app_menu.h"
#include "platform/gtk/g_ptr.h"
#include "platform/gtk/navigation_guard.h"
#include "platform/runtime/backend.h"
#include "platform/runtime/navigation_hand_off.h"

namespace platform::gtk {

class GtkBackend;
class InstanceServer;

// One window with its web view. Lives on the UI thread from create_window until the window is
// destroyed; GTK and WebKit callbacks get it as their user data.
struct ViewRecord {
  GtkBackend* backend = nullptr;
  WindowId id = 0;
  WebViewWindowSettings settings;
  GtkWindow* window = nullptr;  // owned by GTK as a toplevel
  GtkBox* box = nullptr;        // the menu bar (when the page built one) above the view
  GtkWidget* menubar = nullptr;
  WebKitWebView* view = nullptr;
  GObjectPtr<WebKitUserContentManager> content;
  GObjectPtr<GtkAccelGroup> accelerators;
  GdkRectangle geometry{};  // the last configured position and size, to tell moves from resizes
  bool maximized = false;
  bool fullscreen = false;
  bool iconic = false;
  bool closed = false;
  // The window is meant to be visible but waits for its first page (see show_when_ready).
  bool show_pending = false;
  // Navigations decided at their action, for the page's extension and the refusals it reports.
  NavigationDecisions decisions;
  NavigationHandOffLimit hand_offs;
  bool extension_greeted = false;  // the page's web process extension said it is there
  // The engine address of the program's own latest load, and of a load repeated because the
  // page's process had no verdict for it (repeated once only).
  std::optional<std::string> program_load;
  std::optional<std::string> retried_address;
  std::optional<PixelImage> overlay;
  // The address of the top document the view last committed, as the engine reports it: what the
  // view shows now, not a load that may still fail or be replaced.
  std::string committed_uri;
  // A load asked for by load_address that has not committed yet, numbered so that late checks of
  // an earlier load do nothing; and whether the page has run a script since it was asked for.
  std::optional<ParsedAddress> pending_load;
  std::uint64_t load_number = 0;
  bool page_answered = false;
  // When the view last loaded its page again after its page's process died (monotonic µs).
  std::optional<std::int64_t> process_reload_at;
  // The timeouts that come back to this record: removed with it, so they never outlive it.
  SourceOwner load_watch;
  SourceOwner first_show;
};

class GtkBackend final : public Backend, public std::enable_shared_from_this<GtkBackend> {
 public:
  GtkBackend();
  ~GtkBackend() override;

  Result<void> attach(BackendContext context) override;
  void register_platform_commands(PlatformCommandRegistry& registry) override;
  Result<InstanceRole> claim_single_instance(
      const std::string& app_identifier,
      std::function<void(std::vector<std::string>, std::string)> on_second) override;

  bool is_ui_thread() const override;
  bool post_to_ui(Task task) override;
  int run_event_loop(Task on_ready) override;
  void quit_event_loop(int exit_code) override;
  void relaunch() override;
  bool relaunch_requested() const override;
  Result<void> start_anew() override;
  void close_windows() override;

  Result<WindowId> create_window(const WebViewWindowSettings& settings) override;
  Result<void> load_address(WindowId window, const ParsedAddress& address) override;
  Result<void> run_page_script(WindowId window, const std::string& script) override;
  Result<void> set_view_zoom(WindowId window, double factor) override;
  Result<std::string> view_address(WindowId window) override;
  Result<bool> is_window_shown(WindowId window) override;
  Result<bool> is_window_iconic(WindowId window) override;
  Result<void> reveal_window(WindowId window) override;
  Result<void> hide_window(WindowId window) override;
  Result<void> restore_window(WindowId window) override;
  Result<void> bring_window_to_front(WindowId window) override;
  Result<void> set_overlay_icon(WindowId window, const std::optional<PixelImage>& image) override;
  Result<WindowPlacement> window_placement(WindowId window) override;
  Result<void> apply_window_placement(WindowId window, const WindowPlacement& placement) override;

  Result<void> show_desktop_notice(const std::string& title, const std::string& body) override;
  Result<void> open_with_system_handler(const std::string& address) override;
  std::optional<std::filesystem::path> known_folder(KnownFolder folder) override;

  // --- For the backend's own parts (UI thread) ---
  const BackendContext& context() const { return context_; }
  const std::string& local_host() const { return local_host_; }
  WebKitWebContext* web_context() const { return web_context_; }
  // Whether pages are composited on a GPU; decided once, before the toolkit starts.
  bool gpu_drawing() const { return gpu_drawing_; }
  bool page_console_on_stdout() const { return context_.page_console_on_stdout; }
  ViewRecord* find_view(WindowId id);
  ViewRecord* find_view(WebKitWebView* view);
  std::vector<ViewRecord*> open_views();
  // The canonical form of an address the engine reports.
  std::string canonical(std::string_view engine_text) const;
  // Loads an address given in canonical form into the view (the local origin from the assets).
  void load_canonical(ViewRecord& record, const ParsedAddress& address);
  AppMenu& menu() { return menu_; }
  // Set once the missing web process extension was reported, so it is reported once.
  bool extension_missing_reported = false;
  // After load_address on a page that seemed responsive: a page that neither commits the new load
  // nor runs a script within a few seconds is stuck; its web process is ended and the load
  // repeated.
  void watch_pending_load(ViewRecord& record);
  // Called by the window's "destroy" handler: forgets the record.
  void forget_view(WindowId id);

 private:
  // The open window `id`, or an error when it has closed. UI thread (asserted for the caller).
  Result<ViewRecord*> usable(WindowId id, const char* caller = __builtin_FUNCTION());
  void register_schemes();
  // The idle source that runs the queued tasks (UI thread).
  static gboolean run_queued_tasks(gpointer data);
  // Whether the loop was asked to end. Any thread.
  bool loop_ending();

  BackendContext context_;
  std::string local_host_;
  WebKitWebContext* web_context_ = nullptr;  // the engine's default context, never freed
  bool gpu_drawing_ = true;
  std::map<WindowId, std::unique_ptr<ViewRecord>> views_;
  WindowId next_id_ = 1;
  AppMenu menu_;

  std::thread::id ui_thread_;
  // Tasks for the UI thread, kept here rather than as sources of the default main context so that
  // those left when the loop ends can be destroyed, which releases whoever waits on them.
  std::mutex tasks_mutex_;
  std::deque<Task> tasks_;
  bool loop_ending_ = false;  // set by quit_event_loop: tasks are refused from then on
  guint tasks_source_ = 0;    // the idle source serving tasks_, while there is one
  std::atomic<int> exit_code_{0};
  std::atomic<bool> relaunch_requested_{false};
  std::once_flag notices_ready_;
  std::mutex notices_mutex_;  // libnotify is not safe to call from two threads at once
  // Dropped first in the destructor: its thread posts to this backend.
  std::shared_ptr<InstanceServer> instance_server_;
};

}  // namespace platform::gtk
