/*
 * Implements the Backend interface in memory for tests: window operations change WindowRecord
 * entries in windows_, desktop calls append to record vectors, and posted UI tasks sit in queue_
 * until the test drains them with run_ui_tasks, run_ui_tasks_until or run_event_loop. One mutex_
 * and the condition variable changed_ guard the state other threads touch. Handlers, hooks and
 * context_ callbacks are invoked with mutex_ released, so they may call back into the backend. The
 * test-facing methods reproduce engine deliveries by calling the callbacks stored at attach, and
 * the record getters return copies taken under the lock.
 */
#include "platform/testing/memory_backend.h"

#include <algorithm>
#include <chrono>

#include "platform/runtime/clock.h"
#include "platform/runtime/known_folders.h"
#include "platform/runtime/local_origin.h"

namespace platform::testing {
namespace {

// Real time from std::chrono, not the installed Clock, so a test running under a manual clock
// still gives up after 10 seconds instead of hanging.
constexpr auto REAL_TIME_GUARD = std::chrono::seconds(10);

// Reported both for ids never created and for windows already closed; tagged window_closed, unlike
// the refusal error that usable() returns.
Error unknown_window(WindowId id) {
  return Error{"no open window with id " + std::to_string(id), ErrorKind::window_closed};
}

}  // namespace

// The constructing thread is the UI thread until set_ui_thread_here moves it.
MemoryBackend::MemoryBackend() : ui_thread_(std::this_thread::get_id()) {}

MemoryBackend::~MemoryBackend() = default;

// --- Backend: start-up ---------------------------------------------------------------------

Result<void> MemoryBackend::attach(BackendContext context) {
  std::lock_guard lock(mutex_);
  // Logged with "claim" so tests can check the order of the start-up calls.
  startup_calls_.push_back("attach");
  context_ = std::move(context);
  return {};
}

void MemoryBackend::register_platform_commands(PlatformCommandRegistry& registry) {
  // Copied under the lock and registered after it is released, so registry.add never runs with
  // mutex_ held.
  std::vector<std::pair<std::string, PlatformCommandHandler>> served;
  {
    std::lock_guard lock(mutex_);
    served = served_commands_;
  }
  for (auto& [key, handler] : served) registry.add(key, handler);
}

Result<InstanceRole> MemoryBackend::claim_single_instance(
    const std::string& app_identifier,
    std::function<void(std::vector<std::string>, std::string)> on_second) {
  std::lock_guard lock(mutex_);
  claimed_.push_back(app_identifier);
  startup_calls_.push_back("claim");
  // Only a primary claim stores on_second for start_second_instance; a claim under another role
  // leaves any callback stored earlier in place.
  if (instance_role_ == InstanceRole::primary) on_second_ = std::move(on_second);
  return instance_role_;
}

// --- Backend: marshalling and the loop -------------------------------------------------------

bool MemoryBackend::is_ui_thread() const { return std::this_thread::get_id() == ui_thread_.load(); }

bool MemoryBackend::post_to_ui(Task task) {
  {
    std::lock_guard lock(mutex_);
    // Once quit_event_loop has run, nothing is queued again and the caller gets false.
    if (loop_ended_) return false;
    queue_.push_back(std::move(task));
  }
  // Notified after the lock is released; wakes run_event_loop and run_ui_tasks_until when they
  // wait on changed_.
  changed_.notify_all();
  return true;
}

// Pops one task at a time and runs it without the lock, so a task may call locked methods or post
// more tasks, which run in the same call. Example: one queued task that posts two more gives a
// return value of 3.
std::size_t MemoryBackend::run_ui_tasks() {
  std::size_t ran = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
    ++ran;
  }
}

bool MemoryBackend::run_ui_tasks_until(const std::function<bool()>& done) {
  // If done() never holds, the loop keeps polling in 5 ms waits and after about 10 s returns one
  // last done(), which is then false.
  const auto deadline = std::chrono::steady_clock::now() + REAL_TIME_GUARD;
  for (;;) {
    run_ui_tasks();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    // The lock lives only to the end of this pass, and the wait happens only on an empty queue, so
    // a task posted after run_ui_tasks returned is run on the next pass without waiting.
    if (queue_.empty()) {
      // Short waits: `done` may turn true without a task being posted.
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (std::chrono::steady_clock::now() > deadline) return done();
  }
}

// Atomic store because is_ui_thread reads ui_thread_ without mutex_.
void MemoryBackend::set_ui_thread_here() { ui_thread_.store(std::this_thread::get_id()); }

void MemoryBackend::set_loop_returns_when_idle(bool returns) {
  std::lock_guard lock(mutex_);
  returns_when_idle_ = returns;
}

int MemoryBackend::run_event_loop(Task on_ready) {
  {
    // A loop asked to end before it ran does not start, as the real one.
    std::lock_guard lock(mutex_);
    if (quit_code_) return *quit_code_;
  }
  // on_ready runs outside the lock and before any queued task.
  if (on_ready) on_ready();
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      // Rechecked on every pass, so a quit requested by a task ends the loop before the next task
      // runs.
      if (quit_code_) return *quit_code_;
      if (queue_.empty()) {
        // The default: an empty queue returns 0 at once instead of blocking.
        if (returns_when_idle_) return 0;
        // Woken by post_to_ui or quit_event_loop; continue repeats the quit and queue checks
        // above.
        changed_.wait(lock, [&] { return quit_code_.has_value() || !queue_.empty(); });
        continue;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

void MemoryBackend::quit_event_loop(int exit_code) {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    // Only the first exit code is kept. Example: quit_event_loop(3) and then relaunch's
    // quit_event_loop(0) leave quit_code() at 3.
    if (!quit_code_) quit_code_ = exit_code;
    // Closes post_to_ui for good; the tasks moved into dropped are never run.
    loop_ended_ = true;
    dropped.swap(queue_);
  }
  changed_.notify_all();
  // `dropped` is destroyed here, outside the lock: waiting callers see their work abandoned.
}

void MemoryBackend::relaunch() {
  {
    std::lock_guard lock(mutex_);
    ++relaunches_;
  }
  // Ends the loop with 0 unless an exit code was already set.
  quit_event_loop(0);
}

bool MemoryBackend::relaunch_requested() const {
  std::lock_guard lock(mutex_);
  return relaunches_ > 0;
}

Result<void> MemoryBackend::start_anew() {
  // The hook is copied under the lock and run after it is released, so it may lock mutex_ itself
  // (for example through set_start_anew_hook); the count rises even without a hook.
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    ++starts_anew_;
    hook = start_anew_hook_;
  }
  if (hook) hook();
  return {};
}

// --- Backend: windows ----------------------------------------------------------------------

WindowRecord* MemoryBackend::find_open(WindowId id) {
  // Closed records stay in windows_, so a closed id is not found here. Callers hold mutex_.
  for (WindowRecord& record : windows_) {
    if (record.id == id && !record.closed) return &record;
  }
  return nullptr;
}

WindowRecord* MemoryBackend::find_label(std::string_view label) {
  // Searches from the newest record, so with several open windows of one label the newest wins;
  // closed ones are skipped.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if (it->settings.label == label && !it->closed) return &*it;
  }
  return nullptr;
}

Result<WindowRecord*> MemoryBackend::usable(WindowId id, const char* caller) {
  // Passes the public method's name, taken from usable's defaulted __builtin_FUNCTION argument, to
  // assert_ui_thread.
  assert_ui_thread(*this, caller);
  WindowRecord* record = find_open(id);
  if (record == nullptr) return unknown_window(id);
  // A label marked failing refuses every operation on its open windows; set_window_failing(label,
  // false) keeps the map entry but stops the refusals.
  auto failing = failing_.find(record->settings.label);
  if (failing != failing_.end() && failing->second) {
    return Error{"the window \"" + record->settings.label + "\" refuses the operation"};
  }
  return record;
}

Result<WindowId> MemoryBackend::create_window(const WebViewWindowSettings& settings) {
  assert_ui_thread(*this);
  std::lock_guard lock(mutex_);
  // The same failing map as usable(), so a failing label also prevents creating a window with it.
  auto failing = failing_.find(settings.label);
  if (failing != failing_.end() && failing->second) {
    return Error{"the window \"" + settings.label + "\" cannot be created"};
  }
  WindowRecord record;
  // Ids count up from 1 and are never reused after a close, so a stale id can never match a newer
  // window.
  record.id = next_id_++;
  record.settings = settings;
  // Set directly from the settings, without passing the navigation filter; navigate and
  // set_view_address change it later.
  record.current_address = std::string(settings.start_address.href());
  record.placement.width = static_cast<std::uint32_t>(settings.inner_size.width);
  record.placement.height = static_cast<std::uint32_t>(settings.inner_size.height);
  windows_.push_back(std::move(record));
  return windows_.back().id;
}

Result<void> MemoryBackend::load_address(WindowId window, const ParsedAddress& address) {
  std::string label;
  {
    std::lock_guard lock(mutex_);
    auto record = usable(window);
    if (!record) return record.error();
    (*record)->loads.emplace_back(address.href());
    // The label is kept rather than the record pointer because windows_ may reallocate before the
    // posted task runs; the task finds the window again by label.
    label = (*record)->settings.label;
  }
  // The engine starts the navigation after the call returns; it passes the navigation filter
  // like every other main-frame navigation. The program's own loads count as the user's.
  post_to_ui(
      [this, label, target = std::string(address.href())] { navigate(label, target, true); });
  // Success is returned before the navigation happens; a refusal by the filter only shows once the
  // posted task runs.
  return {};
}

Result<void> MemoryBackend::run_page_script(WindowId window, const std::string& script) {
  // Only records the script; nothing runs and current_address does not change.
  std::lock_guard lock(mutex_);
  auto record = usable(window);
  if (!record) return record.error();
  (*record)->scripts.push_back(script);
  return {};
}

Result<void> MemoryBackend::set_view_zoom(WindowId window, double factor) {
  std::lock_guard lock(mutex_);
  // The factor is stored as given, with no range check.
  auto record = usable(window);
  if (!record) return record.error();
  (*record)->zoom = factor;
  return {};
}

Result<std::string> MemoryBackend::view_address(WindowId window) {
  std::lock_guard lock(mutex_);
  auto record = usable(window);
  if (!record) return record.error();
  return (*record)->current_address;
}

Result<bool> MemoryBackend::is_window_shown(WindowId window) {
  std::lock_guard lock(mutex_);
  auto record = usable(window);
  if (!record) return record.error();
  return (*record)->shown;
}

Result<bool> MemoryBackend::is_window_iconic(WindowId window) {
  std::lock_guard lock(mutex_);
  auto record = usable(window);
  if (!record) return record.error();
  return (*record)->iconic;
}

Result<void> MemoryBackend::reveal_window(WindowId window) {
  std::lock_guard lock(mutex_);
  // Each reveal counts, even when the window was already shown.
  auto record = usable(window);
  if (!record) return record.error();
  (*record)->shown = true;
  ++(*record)->reveals;
  return {};
}

Result<void> MemoryBackend::hide_window(WindowId window) {
  std::lock_guard lock(mutex_);
  auto record = usable(window);
  if (!record) return record.error();
  (*record)->shown = false;
  return {};
}

Result<void> MemoryBackend::restore_window(WindowId window) {
  std::lock_guard lock(mutex_);
  // Clears iconic and counts each call, even when the window was not minimised.
  auto record = usable(window);
  if (!record) return record.error();
  (*record)->iconic = false;
  ++(*record)->restores;
  return {};
}

Result<void> MemoryBackend::bring_window_to_front(WindowId window) {
  std::lock_guard lock(mutex_);
  auto record = usable(window);
  if (!record) return record.error();
  // Leaves at most one record focused: every flag is cleared first, closed records included.
  for (WindowRecord& other : windows_) other.focused = false;
  (*record)->focused = true;
  ++(*record)->fronts;
  return {};
}

Result<void> MemoryBackend::set_overlay_icon(WindowId window,
                                             const std::optional<PixelImage>& image) {
  std::lock_guard lock(mutex_);
  auto record = usable(window);
  // Passing nullopt clears the overlay and still counts as a change.
  if (!record) return record.error();
  (*record)->overlay = image;
  ++(*record)->overlay_changes;
  return {};
}

Result<WindowPlacement> MemoryBackend::window_placement(WindowId window) {
  std::lock_guard lock(mutex_);
  auto record = usable(window);
  if (!record) return record.error();
  return (*record)->placement;
}

Result<void> MemoryBackend::apply_window_placement(WindowId window,
                                                   const WindowPlacement& placement) {
  std::lock_guard lock(mutex_);
  auto record = usable(window);
  // Updates the current placement and appends to the history, so tests see each applied placement
  // in order.
  if (!record) return record.error();
  (*record)->placement = placement;
  (*record)->applied_placements.push_back(placement);
  return {};
}

// --- Backend: desktop -------------------------------------------------------------------------

Result<void> MemoryBackend::show_desktop_notice(const std::string& title, const std::string& body) {
  std::unique_lock lock(mutex_);
  // May block any calling thread while hold_notices(true) is in effect; hold_notices(false)
  // notifies changed_ to release it.
  changed_.wait(lock, [&] { return !notices_held_; });
  // Checked only after the hold ends, so a failing setting made during the hold still applies to
  // the held call.
  if (notices_failing_)
    return Error{"the notification service does not answer", ErrorKind::not_available};
  notices_.push_back(RecordedNotice{title, body});
  // Wakes wait_for_notices callers.
  changed_.notify_all();
  return {};
}

Result<void> MemoryBackend::open_with_system_handler(const std::string& address) {
  std::lock_guard lock(mutex_);
  opened_.push_back(address);
  return {};
}

std::optional<std::filesystem::path> MemoryBackend::known_folder(KnownFolder folder) {
  {
    std::lock_guard lock(mutex_);
    auto configured = folders_.find(folder);
    // A configured entry wins even when it holds nullopt, which reports no folder instead of
    // asking the environment.
    if (configured != folders_.end()) return configured->second;
  }
  const EnvironmentReader env = process_environment();
  // Without configuration, user_data comes from xdg_data_home and every other folder from
  // xdg_download_dir.
  return folder == KnownFolder::user_data ? xdg_data_home(env) : xdg_download_dir(env);
}

// --- Delivering events -------------------------------------------------------------------------

std::shared_ptr<PageCall> MemoryBackend::send_page_command(std::string_view window_label,
                                                           std::string_view command,
                                                           const nlohmann::json& arguments,
                                                           std::string_view caller_address) {
  PageCommand page;
  page.command = std::string(command);
  // The arguments become the body text through dump(), the form send_page_command_raw passes on.
  page.body = arguments.dump();
  page.webview_label = std::string(window_label);
  page.window_label = std::string(window_label);
  {
    std::lock_guard lock(mutex_);
    // When no open window has the label, window_id is left unset and the command is still
    // delivered.
    if (WindowRecord* record = find_label(window_label)) page.window_id = record->id;
  }
  page.caller_address = std::string(caller_address);
  // The pages of this backend on the local origin stand for pages it served itself.
  page.local_page = true;
  return send_page_command_raw(std::move(page));
}

std::shared_ptr<PageCall> MemoryBackend::send_page_command_raw(PageCommand command) {
  auto call = std::make_shared<PageCall>();
  // The reply owns a reference to call, so an answer is kept even if the test drops its pointer.
  // Only the first answer is stored, while answers counts every reply, so a second reply can be
  // detected.
  command.reply = [call](Result<nlohmann::json> answer) {
    ++call->answers;
    if (!call->answer) call->answer = std::move(answer);
  };
  // With no delivery callback attached, nothing is delivered and the call never gets an answer.
  if (context_.deliver_page_command) context_.deliver_page_command(std::move(command));
  // Runs the UI tasks the delivery queued, so a reply posted to the UI thread has arrived on
  // return; a reply coming from another thread may arrive later.
  run_ui_tasks();
  return call;
}

bool MemoryBackend::navigate(std::string_view window_label, std::string_view address,
                             bool user_gesture, const std::vector<std::string>& redirects) {
  // The filter is copied under the lock; its decide and refused run with mutex_ released.
  NavigationFilter filter;
  {
    std::lock_guard lock(mutex_);
    WindowRecord* record = find_label(window_label);
    if (record == nullptr) return false;
    filter = record->settings.navigation_filter;
  }
  // Example: address a with redirects {b, c} decides a, b and c in turn; if b is refused, sent
  // holds only a and current_address keeps its old value.
  std::vector<std::string_view> hops{address};
  hops.insert(hops.end(), redirects.begin(), redirects.end());
  std::optional<ParsedAddress> shown;
  // A filter that tests false admits every hop.
  for (const std::string_view hop : hops) {
    auto target = parse_address(hop);
    // An unparsable hop fails the navigation without handing anything on.
    if (!target) return false;
    // Decided before the request leaves, as the real engine's extension does for each hop.
    if (filter && !filter.decide(*target)) {
      bool admitted = false;
      {
        std::lock_guard lock(mutex_);
        WindowRecord* record = find_label(window_label);
        // A refusal reaches filter.refused only when the window's NavigationHandOffLimit admits it
        // for this gesture flag at monotonic_now().
        admitted = record && record->hand_offs.admit(user_gesture, monotonic_now());
      }
      if (admitted && filter.refused) filter.refused(*target);
      return false;
    }
    // The record is found again by label under a fresh lock each hop, since the lock was released
    // while the filter decided.
    std::lock_guard lock(mutex_);
    if (WindowRecord* record = find_label(window_label)) record->sent.emplace_back(target->href());
    shown = std::move(target).value();
  }
  std::lock_guard lock(mutex_);
  // If the window closed during the hops nothing is updated, yet true is still returned.
  if (WindowRecord* record = find_label(window_label)) {
    record->current_address = std::string(shown->href());
  }
  return true;
}

bool MemoryBackend::navigate_frame(std::string_view window_label, std::string_view address) {
  auto target = parse_address(address);
  if (!target) return false;
  // The local origin is served by the platform to top-level documents only; its canonical name
  // is never fetched from the network.
  const auto local =
      context_.descriptor ? std::optional(local_page_origin(*context_.descriptor)) : std::nullopt;
  // Only plain http to the local origin's host with no explicit port is blocked; the same host
  // over another scheme or with an explicit port is sent. Without a descriptor nothing is blocked
  // here.
  if (local && target->scheme() == "http" && target->hostname() == local->hostname() &&
      target->port().empty()) {
    return false;
  }
  std::lock_guard lock(mutex_);
  WindowRecord* record = find_label(window_label);
  if (record == nullptr) return false;
  // Recorded in sent, but current_address is unchanged: a frame navigation does not move the view.
  record->sent.emplace_back(target->href());
  return true;
}

DownloadHandler MemoryBackend::download_handler(std::string_view window_label) {
  std::lock_guard lock(mutex_);
  WindowRecord* record = find_label(window_label);
  // A copy taken under the lock, so callers invoke it unlocked; empty when no open window has the
  // label.
  return record ? record->settings.download_handler : DownloadHandler();
}

std::pair<bool, DownloadEvent> MemoryBackend::begin_download(const DownloadHandler& handler,
                                                             std::string_view source) {
  DownloadEvent event;
  event.stage = DownloadStage::started;
  // Ids start at 1 and grow with each download begun, failed ones included.
  event.id = ++last_download_id_;
  // An unparsable source leaves event.source at its default.
  if (auto parsed = parse_address(source)) event.source = std::move(parsed).value();
  const bool go_on = handler ? handler(event) : true;
  // Without a handler the download goes on untracked, so finish_download later finds no entry for
  // it.
  if (handler) downloads_.push_back(event);
  return {go_on, std::move(event)};
}

std::pair<bool, DownloadEvent> MemoryBackend::start_download(std::string_view window_label,
                                                             std::string_view source,
                                                             std::string suggested_name) {
  const DownloadHandler handler = download_handler(window_label);
  auto [go_on, event] = begin_download(handler, source);
  if (!go_on) return {false, std::move(event)};
  event.stage = DownloadStage::destination;
  event.suggested_name = std::move(suggested_name);
  // The destination joins what default_download_folder derives from the configured or environment
  // folder with the suggested name, or "download" when the name is empty. Example: suggested name
  // "a.pdf" gives <folder>/a.pdf.
  event.destination =
      default_download_folder(known_folder(KnownFolder::downloads), process_environment()) /
      (event.suggested_name.empty() ? "download" : event.suggested_name);
  // The handler sees the destination stage and its answer is returned, yet the tracked entry is
  // updated whether or not it agreed.
  go_on = handler ? handler(event) : true;
  // The tracked entry with the same id is replaced by the event as it stands after the handler.
  for (DownloadEvent& started : downloads_) {
    if (started.id == event.id) started = event;
  }
  return {go_on, std::move(event)};
}

void MemoryBackend::fail_download_before_response(std::string_view window_label,
                                                  std::string_view source) {
  const DownloadHandler handler = download_handler(window_label);
  if (!handler) return;
  // Begun and at once dropped from tracking, so a later finish_download cannot match it.
  DownloadEvent event = begin_download(handler, source).second;
  std::erase_if(downloads_, [&](const DownloadEvent& started) { return started.id == event.id; });
  event.stage = DownloadStage::finished;
  event.destination.clear();
  event.success = false;
  handler(event);
}

void MemoryBackend::finish_download(std::string_view window_label, std::string_view source,
                                    std::filesystem::path final_path, bool success) {
  const DownloadHandler handler = download_handler(window_label);
  if (!handler) return;
  DownloadEvent event;
  if (auto parsed = parse_address(source)) event.source = std::move(parsed).value();
  // Matches first by final path (an empty path never matches), then the first tracked download
  // with the same source, which is the oldest. Example: two downloads of one source finished with
  // an empty path finish in the order they started.
  auto found = std::find_if(downloads_.begin(), downloads_.end(), [&](const DownloadEvent& e) {
    return !final_path.empty() && e.destination == final_path;
  });
  if (found == downloads_.end()) {
    found = std::find_if(downloads_.begin(), downloads_.end(), [&](const DownloadEvent& e) {
      return e.source.href() == event.source.href();
    });
  }
  // A matched entry leaves tracking; without a match the handler gets a fresh event carrying only
  // source, destination and success.
  if (found != downloads_.end()) {
    event = std::move(*found);
    downloads_.erase(found);
  }
  event.stage = DownloadStage::finished;
  event.destination = std::move(final_path);
  event.success = success;
  handler(event);
}

void MemoryBackend::send_window_event(std::string_view window_label, WindowEventKind kind) {
  WindowId id = 0;
  {
    std::lock_guard lock(mutex_);
    WindowRecord* record = find_label(window_label);
    if (record == nullptr) return;
    id = record->id;
    // Focus flags change before delivery, so a handler reading window() already sees the new
    // state; other kinds leave the record as it is.
    if (kind == WindowEventKind::focus_gained) {
      for (WindowRecord& other : windows_) other.focused = false;
      record->focused = true;
    } else if (kind == WindowEventKind::focus_lost) {
      record->focused = false;
    }
  }
  // Delivered by id with mutex_ released.
  if (context_.deliver_window_event) context_.deliver_window_event(id, WindowEvent{kind});
}

void MemoryBackend::activate_menu_item(std::string_view item_id) {
  // Delivered without taking mutex_; nothing happens without a menu callback.
  if (context_.deliver_menu_event) context_.deliver_menu_event(item_id);
}

void MemoryBackend::start_second_instance(std::vector<std::string> arguments,
                                          std::string working_directory) {
  std::function<void(std::vector<std::string>, std::string)> on_second;
  {
    std::lock_guard lock(mutex_);
    on_second = on_second_;
  }
  // Does nothing unless a primary claim stored a callback.
  if (on_second) on_second(std::move(arguments), std::move(working_directory));
}

void MemoryBackend::close_window(std::string_view window_label) {
  WindowId id = 0;
  {
    std::lock_guard lock(mutex_);
    WindowRecord* record = find_label(window_label);
    if (record == nullptr) return;
    id = record->id;
  }
  // close_requested goes out while the record is still open; afterwards the record is closed
  // whatever the handler did.
  if (context_.deliver_window_event) {
    context_.deliver_window_event(id, WindowEvent{WindowEventKind::close_requested});
  }
  {
    std::lock_guard lock(mutex_);
    // find_open finds nothing if the handler already closed the window, for example through
    // close_windows.
    if (WindowRecord* record = find_open(id)) record->closed = true;
  }
  if (context_.deliver_window_event) {
    context_.deliver_window_event(id, WindowEvent{WindowEventKind::destroyed});
  }
  // As the real backend: with the last window gone there is nothing left to show.
  bool any_open = false;
  {
    std::lock_guard lock(mutex_);
    for (const WindowRecord& record : windows_) any_open = any_open || !record.closed;
  }
  // With every record closed the loop ends with 0, unless an exit code was set earlier.
  if (!any_open) quit_event_loop(0);
}

void MemoryBackend::close_windows() {
  assert_ui_thread(*this);
  std::vector<WindowId> closed;
  {
    std::lock_guard lock(mutex_);
    // Marks every open window closed under one lock, then delivers destroyed for each; no
    // close_requested is sent and the loop keeps running.
    for (WindowRecord& record : windows_) {
      if (record.closed) continue;
      record.closed = true;
      closed.push_back(record.id);
    }
  }
  for (const WindowId id : closed) {
    if (context_.deliver_window_event) {
      context_.deliver_window_event(id, WindowEvent{WindowEventKind::destroyed});
    }
  }
}

// --- Configuration -----------------------------------------------------------------------------

void MemoryBackend::set_known_folder(KnownFolder folder,
                                     std::optional<std::filesystem::path> path) {
  std::lock_guard lock(mutex_);
  // Storing nullopt differs from not configuring: known_folder then reports no folder.
  folders_[folder] = std::move(path);
}

void MemoryBackend::set_instance_role(InstanceRole role) {
  std::lock_guard lock(mutex_);
  // Affects only later calls to claim_single_instance.
  instance_role_ = role;
}

void MemoryBackend::set_view_address(std::string_view window_label, std::string address) {
  std::lock_guard lock(mutex_);
  // Ignored when no open window has the label, as in the setters below.
  if (WindowRecord* record = find_label(window_label)) record->current_address = std::move(address);
}

void MemoryBackend::set_window_shown(std::string_view window_label, bool shown) {
  std::lock_guard lock(mutex_);
  if (WindowRecord* record = find_label(window_label)) record->shown = shown;
}

void MemoryBackend::set_window_iconic(std::string_view window_label, bool iconic) {
  std::lock_guard lock(mutex_);
  if (WindowRecord* record = find_label(window_label)) record->iconic = iconic;
}

void MemoryBackend::set_window_placement(std::string_view window_label,
                                         const WindowPlacement& placement) {
  std::lock_guard lock(mutex_);
  if (WindowRecord* record = find_label(window_label)) record->placement = placement;
}

void MemoryBackend::set_window_failing(std::string_view window_label, bool failing) {
  std::lock_guard lock(mutex_);
  // Keyed by label, so it also applies to windows created later with that label.
  failing_[std::string(window_label)] = failing;
}

void MemoryBackend::set_notices_failing(bool failing) {
  std::lock_guard lock(mutex_);
  notices_failing_ = failing;
}

void MemoryBackend::hold_notices(bool hold) {
  {
    std::lock_guard lock(mutex_);
    notices_held_ = hold;
  }
  // Notified after the lock is released, so show_desktop_notice calls held by hold_notices recheck
  // the flag.
  changed_.notify_all();
}

void MemoryBackend::serve_platform_command(std::string key, PlatformCommandHandler handler) {
  std::lock_guard lock(mutex_);
  // Entries are appended in order, duplicates included; they reach the runtime only at
  // register_platform_commands.
  served_commands_.emplace_back(std::move(key), std::move(handler));
}

void MemoryBackend::set_start_anew_hook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  start_anew_hook_ = std::move(hook);
}

// --- Records -----------------------------------------------------------------------------------

std::optional<WindowRecord> MemoryBackend::window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  // Returns the first open window with the label in creation order; failing that, the most
  // recently created closed one.
  const WindowRecord* last = nullptr;
  for (const WindowRecord& record : windows_) {
    if (record.settings.label != label) continue;
    if (!record.closed) return record;
    last = &record;
  }
  if (last != nullptr) return *last;
  return std::nullopt;
}

std::vector<WindowRecord> MemoryBackend::windows() const {
  std::lock_guard lock(mutex_);
  return windows_;
}

std::vector<RecordedNotice> MemoryBackend::notices() const {
  std::lock_guard lock(mutex_);
  return notices_;
}

bool MemoryBackend::wait_for_notices(std::size_t count) {
  std::unique_lock lock(mutex_);
  // show_desktop_notice notifies changed_; false if fewer than count arrived within 10 s, and a
  // count of 0 returns true at once.
  return changed_.wait_for(lock, REAL_TIME_GUARD, [&] { return notices_.size() >= count; });
}

std::vector<std::string> MemoryBackend::opened_addresses() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::vector<std::string> MemoryBackend::claimed_instances() const {
  std::lock_guard lock(mutex_);
  return claimed_;
}

std::vector<std::string> MemoryBackend::startup_calls() const {
  std::lock_guard lock(mutex_);
  return startup_calls_;
}

int MemoryBackend::relaunch_requests() const {
  std::lock_guard lock(mutex_);
  return relaunches_;
}

int MemoryBackend::starts_anew() const {
  std::lock_guard lock(mutex_);
  return starts_anew_;
}

std::optional<int> MemoryBackend::quit_code() const {
  std::lock_guard lock(mutex_);
  // nullopt until the loop has been asked to end.
  return quit_code_;
}

}  // namespace platform::testing
