// The in-memory backend: windows and web views as records, every effect recorded, and ways for
// tests to deliver what the engine and the desktop would deliver (page commands, navigations,
// downloads, window and menu events, later starts), through the same runtime paths as the real
// backend. The UI thread is the thread that created the backend (the test's thread); tasks posted
// to it run only when the test drives them, so tests are deterministic.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime/backend.h"
#include "platform/runtime/navigation_hand_off.h"

namespace platform::testing {

// What the in-memory backend keeps of one window and its web view.
struct WindowRecord {
  WindowId id = 0;
  WebViewWindowSettings settings;    // as created (handlers included)
  std::vector<std::string> loads;    // every address handed to load_address, in order
  std::vector<std::string> scripts;  // every script run in the view, in order
  std::vector<std::string> sent;     // every navigation request that left the view, frames' too
  NavigationHandOffLimit hand_offs;
  double zoom = 1.0;
  std::string current_address;  // what view_address reports
  bool shown = true;
  bool iconic = false;
  bool focused = false;
  bool closed = false;
  std::optional<PixelImage> overlay;
  int overlay_changes = 0;
  int reveals = 0;
  int restores = 0;
  int fronts = 0;
  WindowPlacement placement;
  std::vector<WindowPlacement> applied_placements;
};

// The answer a page call received, once it has one.
struct PageCall {
  std::optional<Result<nlohmann::json>> answer;
  int answers = 0;  // how often reply ran; the runtime must make it exactly once
};

struct RecordedNotice {
  std::string title;
  std::string body;
};

class MemoryBackend final : public Backend {
 public:
  MemoryBackend();
  ~MemoryBackend() override;

  // --- Backend ---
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

  // --- Driving the UI thread (call on the UI thread) ---
  // Runs queued UI tasks, and the tasks they queue, until none is left; returns how many ran.
  std::size_t run_ui_tasks();
  // Runs UI tasks as they arrive (also from other threads) until `done` holds; false when it still
  // does not hold after a real-time guard of 10 seconds.
  bool run_ui_tasks_until(const std::function<bool()>& done);
  // Makes the calling thread the UI thread.
  void set_ui_thread_here();
  // When true (the default) run_event_loop returns 0 once no task is queued; when false it waits
  // for tasks until quit_event_loop.
  void set_loop_returns_when_idle(bool returns);

  // --- Delivering what the engine delivers (call on the UI thread) ---
  // A page of window `window_label` calls `command` with `arguments` from `caller_address`. Runs
  // the UI tasks the call queues; the answer appears in the result when it is given.
  std::shared_ptr<PageCall> send_page_command(std::string_view window_label,
                                              std::string_view command,
                                              const nlohmann::json& arguments,
                                              std::string_view caller_address);
  // The same with the raw body text and web-view label.
  std::shared_ptr<PageCall> send_page_command_raw(PageCommand command);
  // A main-frame navigation of the window's view to `address`, then through each redirect target
  // in `redirects`: every address is decided by the filter before it is sent. A refusal sends
  // nothing more, keeps the page and is handed on (NavigationHandOffLimit applies without a
  // `user_gesture`); otherwise the view shows the last address. Returns whether it loaded (true
  // without a filter).
  bool navigate(std::string_view window_label, std::string_view address, bool user_gesture = false,
                const std::vector<std::string>& redirects = {});
  // A navigation of a frame inside the window's page: not filtered, but the local origin's
  // canonical name is never loaded from the network. Returns whether it was sent.
  bool navigate_frame(std::string_view window_label, std::string_view address);
  // A download of the window's view starts and gets its response: the handler (if any) sees the
  // start and then picks the destination, both on this thread. Returns the event after the
  // handler ran and whether the download goes on.
  std::pair<bool, DownloadEvent> start_download(std::string_view window_label,
                                                std::string_view source,
                                                std::string suggested_name);
  // A download starts and fails before any response: the handler sees the start and the failed
  // finish, and never a destination.
  void fail_download_before_response(std::string_view window_label, std::string_view source);
  // The download ends: the handler sees the finish event of the started download whose
  // destination is `final_path`, else of the oldest one from `source`.
  void finish_download(std::string_view window_label, std::string_view source,
                       std::filesystem::path final_path, bool success);
  void send_window_event(std::string_view window_label, WindowEventKind kind);
  void activate_menu_item(std::string_view item_id);
  // A later start of the program reaches this (primary) instance.
  void start_second_instance(std::vector<std::string> arguments, std::string working_directory);
  // The user closes the window: close_requested, then destroyed; the last one ends the loop.
  void close_window(std::string_view window_label);

  // --- Configuring what the desktop reports ---
  void set_known_folder(KnownFolder folder, std::optional<std::filesystem::path> path);
  void set_instance_role(InstanceRole role);
  void set_view_address(std::string_view window_label, std::string address);
  void set_window_shown(std::string_view window_label, bool shown);
  void set_window_iconic(std::string_view window_label, bool iconic);
  void set_window_placement(std::string_view window_label, const WindowPlacement& placement);
  // Every window operation on this label fails (as if the engine refused) while set.
  void set_window_failing(std::string_view window_label, bool failing);
  void set_notices_failing(bool failing);
  // Blocks show_desktop_notice until released (a hung notification daemon).
  void hold_notices(bool hold);
  // Adds a platform command this backend serves (as the real one serves start-dragging).
  void serve_platform_command(std::string key, PlatformCommandHandler handler);
  // Runs `hook` each time start_anew is called, standing in for the program's next start.
  void set_start_anew_hook(std::function<void()> hook);

  // --- Records ---
  std::optional<WindowRecord> window(std::string_view label) const;  // the open one, or the last
  std::vector<WindowRecord> windows() const;  // every window created, in order
  std::vector<RecordedNotice> notices() const;
  // Waits (real-time guard of 10 s) until at least `count` notices were shown.
  bool wait_for_notices(std::size_t count);
  std::vector<std::string> opened_addresses() const;
  std::vector<std::string> claimed_instances() const;
  // The start-up operations in the order they were called: "attach" and "claim".
  std::vector<std::string> startup_calls() const;
  int relaunch_requests() const;
  // How often the program was started anew (start_anew) since the backend was made.
  int starts_anew() const;
  std::optional<int> quit_code() const;
  const BackendContext& context() const { return context_; }

 private:
  WindowRecord* find_open(WindowId id);
  WindowRecord* find_label(std::string_view label);
  DownloadHandler download_handler(std::string_view window_label);
  // The start of a new download: its event after the handler saw it, and the handler's answer.
  std::pair<bool, DownloadEvent> begin_download(const DownloadHandler& handler,
                                                std::string_view source);
  // The open window `id`, or an error. UI thread (asserted for the caller), with mutex_ held.
  Result<WindowRecord*> usable(WindowId id, const char* caller = __builtin_FUNCTION());

  mutable std::mutex mutex_;  // guards everything below that other threads touch
  std::condition_variable changed_;
  std::deque<Task> queue_;
  std::atomic<std::thread::id> ui_thread_;  // read without mutex_, which usable() holds
  bool loop_ended_ = false;
  bool returns_when_idle_ = true;
  std::optional<int> quit_code_;
  int relaunches_ = 0;
  int starts_anew_ = 0;
  std::function<void()> start_anew_hook_;
  std::vector<RecordedNotice> notices_;
  bool notices_failing_ = false;
  bool notices_held_ = false;
  std::vector<std::string> opened_;
  std::map<KnownFolder, std::optional<std::filesystem::path>> folders_;
  InstanceRole instance_role_ = InstanceRole::primary;
  std::vector<std::string> claimed_;
  std::vector<std::string> startup_calls_;
  std::function<void(std::vector<std::string>, std::string)> on_second_;
  std::vector<std::pair<std::string, PlatformCommandHandler>> served_commands_;

  // UI-thread state.
  BackendContext context_;
  std::vector<WindowRecord> windows_;
  std::map<std::string, bool, std::less<>> failing_;
  WindowId next_id_ = 1;
  std::vector<DownloadEvent> downloads_;  // started and not finished
  std::uint64_t last_download_id_ = 0;
};

}  // namespace platform::testing
