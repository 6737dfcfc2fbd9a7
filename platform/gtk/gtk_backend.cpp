#include "platform/gtk/gtk_backend.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/base/command_line.h"
#include "platform/gtk/command_bridge.h"
#include "platform/gtk/downloads.h"
#include "platform/gtk/drawing_path.h"
#include "platform/gtk/engine_sandbox.h"
#include "platform/gtk/local_address.h"
#include "platform/gtk/menu_bar.h"
#include "platform/gtk/navigation_guard.h"
#include "platform/gtk/placement.h"
#include "platform/gtk/web_extension/request_rules.h"
#include "platform/gtk/web_view.h"
#include "platform/gtk/window_icon.h"
#include "platform/runtime/app_descriptor.h"
#include "platform/runtime/fatal.h"
#include "platform/runtime/local_origin.h"

namespace platform::gtk {

GtkBackend::GtkBackend() : ui_thread_(std::this_thread::get_id()) {}

GtkBackend::~GtkBackend() {
  instance_server_.reset();
  if (tasks_source_ != 0) g_source_remove(tasks_source_);
  // The default context outlives the backend: its handlers must not reach this one any more.
  if (web_context_) g_signal_handlers_disconnect_by_data(web_context_, this);
}

Result<void> GtkBackend::attach(BackendContext context) {
  ui_thread_ = std::this_thread::get_id();
  gpu_drawing_ = choose_drawing_path();
  // The windows' class (X11 WM_CLASS, the Wayland application id) is the application identifier,
  // which is also the name of the installed desktop entry: the desktop matches the two to show the
  // entry's name and icon for the windows. The name must be set before the toolkit starts, the
  // class after, since starting derives a capitalised class from the name.
  const std::string identifier = context.descriptor->app_settings.app_identifier;
  if (!identifier.empty()) g_set_prgname(identifier.c_str());
  context_ = std::move(context);
  local_host_ = std::string(local_page_origin(*context_.descriptor).hostname());
  web_context_ = webkit_web_context_get_default();
  confine_page_processes(web_context_);
  register_schemes();
  // The engine starts its network process for the first look-up: asked now, the process loads
  // while the toolkit starts, instead of after it when the first page needs it (measured: about
  // 50 ms sooner to the first page's probe). The name never leaves the machine.
  webkit_web_context_prefetch_dns(web_context_, "localhost");
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error{"cannot open the display (is DISPLAY set?)"};
  }
  if (!identifier.empty()) gdk_set_program_class(identifier.c_str());
  return {};
}

void GtkBackend::register_schemes() {
  install_navigation_guard(*this);
  register_asset_scheme(*this);
  register_bridge_scheme(*this);
  install_download_routing(*this);
}

void GtkBackend::register_platform_commands(PlatformCommandRegistry& registry) {
  register_window_commands(*this, registry);
  register_menu_commands(*this, registry);
}

bool GtkBackend::is_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

bool GtkBackend::post_to_ui(Task task) {
  {
    std::lock_guard lock(tasks_mutex_);
    if (loop_ending_) return false;  // `task` is destroyed unrun on return, outside the lock
    tasks_.push_back(std::move(task));
    if (tasks_source_ != 0) return true;
    // One idle source serves the whole queue; it is ours to remove when the loop ends.
    tasks_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, run_queued_tasks, this, nullptr);
  }
  return true;
}

gboolean GtkBackend::run_queued_tasks(gpointer data) {
  auto& backend = *static_cast<GtkBackend*>(data);
  // A batch of what is queued now; tasks they queue wait for the next round, so window events
  // keep flowing between rounds.
  std::size_t batch = 0;
  {
    std::lock_guard lock(backend.tasks_mutex_);
    batch = backend.tasks_.size();
  }
  for (; batch > 0; --batch) {
    Task task;
    {
      std::lock_guard lock(backend.tasks_mutex_);
      // The loop was asked to end meanwhile: the rest is dropped when it returns.
      if (backend.tasks_.empty() || backend.loop_ending_) break;
      task = std::move(backend.tasks_.front());
      backend.tasks_.pop_front();
    }
    task();
  }
  std::lock_guard lock(backend.tasks_mutex_);
  if (!backend.tasks_.empty() && !backend.loop_ending_) return G_SOURCE_CONTINUE;
  backend.tasks_source_ = 0;
  return G_SOURCE_REMOVE;
}

int GtkBackend::run_event_loop(Task on_ready) {
  // The loop's own flag rather than a GMainLoop: an end asked for before the loop runs still ends
  // it, where a GMainLoop would lose a quit that came before its run.
  if (post_to_ui(std::move(on_ready))) {
    while (!loop_ending()) g_main_context_iteration(nullptr, TRUE);
  }
  // Destroyed here on the UI thread, which their contents (engine objects) belong to; whoever
  // waits on one of them is released now.
  std::deque<Task> dropped;
  guint source = 0;
  {
    std::lock_guard lock(tasks_mutex_);
    dropped.swap(tasks_);
    source = std::exchange(tasks_source_, 0);
  }
  if (source != 0) g_source_remove(source);
  return exit_code_.load();
}

bool GtkBackend::loop_ending() {
  std::lock_guard lock(tasks_mutex_);
  return loop_ending_;
}

void GtkBackend::quit_event_loop(int exit_code) {
  {
    std::lock_guard lock(tasks_mutex_);
    // The first request decides the exit code.
    if (!loop_ending_) exit_code_.store(exit_code);
    loop_ending_ = true;
  }
  g_main_context_wakeup(nullptr);
}

void GtkBackend::relaunch() {
  relaunch_requested_.store(true);
  quit_event_loop(0);
}

bool GtkBackend::relaunch_requested() const { return relaunch_requested_.load(); }

Result<void> GtkBackend::start_anew() {
  std::vector<std::string> arguments = own_command_line();
  if (arguments.empty())
    return Error{"the program's own arguments could not be read", ErrorKind::system};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  execv("/proc/self/exe", argv.data());
  return Error{std::string("execv: ") + std::strerror(errno), ErrorKind::system};
}

void GtkBackend::close_windows() {
  assert_ui_thread(*this);
  // Each window's destroy handler forgets its record; the others stay valid meanwhile.
  for (ViewRecord* record : open_views()) gtk_widget_destroy(GTK_WIDGET(record->window));
}

ViewRecord* GtkBackend::find_view(WindowId id) {
  assert_ui_thread(*this);
  auto found = views_.find(id);
  if (found == views_.end() || found->second->closed) return nullptr;
  return found->second.get();
}

ViewRecord* GtkBackend::find_view(WebKitWebView* view) {
  assert_ui_thread(*this);
  for (auto& [id, record] : views_) {
    if (record->view == view && !record->closed) return record.get();
  }
  return nullptr;
}

std::vector<ViewRecord*> GtkBackend::open_views() {
  assert_ui_thread(*this);
  std::vector<ViewRecord*> open;
  for (auto& [id, record] : views_) {
    if (!record->closed) open.push_back(record.get());
  }
  return open;
}

Result<ViewRecord*> GtkBackend::usable(WindowId id, const char* caller) {
  assert_ui_thread(*this, caller);
  ViewRecord* record = find_view(id);
  if (!record) return Error{"the window has closed", ErrorKind::window_closed};
  return record;
}

std::string GtkBackend::canonical(std::string_view engine_text) const {
  return canonical_address(local_host_, engine_text);
}

void GtkBackend::load_canonical(ViewRecord& record, const ParsedAddress& address) {
  const std::string uri = engine_address(local_host_, address);
  record.program_load = std::string(without_fragment(uri));
  webkit_web_view_load_uri(record.view, uri.c_str());
}

void GtkBackend::forget_view(WindowId id) {
  assert_ui_thread(*this);
  views_.erase(id);
  // With the last window gone the program has nothing left to show: end the loop.
  if (views_.empty()) quit_event_loop(0);
}

Result<WindowId> GtkBackend::create_window(const WebViewWindowSettings& settings) {
  assert_ui_thread(*this);
  auto record = std::make_unique<ViewRecord>();
  record->backend = this;
  record->id = next_id_++;
  record->settings = settings;
  ViewRecord& built = *record;
  views_.emplace(built.id, std::move(record));
  build_window(*this, built);
  if (context_.descriptor) apply_plain_icon(built, context_.descriptor->default_icon);
  attach_menu_bar(*this, built);
  // The load starts before the window is shown, so the page's process is under way while the
  // window waits for it rather than the window's first draw waiting on that process.
  load_canonical(built, built.settings.start_address);
  gtk_widget_show_all(GTK_WIDGET(built.box));
  // The view takes the keyboard focus, so the page receives keys from the start.
  gtk_widget_grab_focus(GTK_WIDGET(built.view));
  show_when_ready(built);
  return built.id;
}

Result<void> GtkBackend::load_address(WindowId window, const ParsedAddress& address) {
  auto record = usable(window);
  if (!record) return record.error();
  // A page in an endless script loop would keep the new load waiting until the loop ends; end
  // its web process first (the engine starts a new one for the load).
  ViewRecord& target = **record;
  if (!webkit_web_view_get_is_web_process_responsive(target.view)) {
    webkit_web_view_terminate_web_process(target.view);
    load_canonical(target, address);
    return {};
  }
  // The engine notices a stuck page only some seconds after it last asked it something, so a page
  // that seems responsive is watched until the new load commits.
  load_canonical(target, address);
  target.pending_load = address;
  watch_pending_load(target);
  return {};
}

namespace {

// The page's answer to the probe script of one load. The answer comes back after a hop through
// the engine, by which time the backend or the window may have gone: both are found again.
struct LoadWatch {
  std::weak_ptr<GtkBackend> backend;
  WindowId window;
  std::uint64_t number;
};

// How long a page may keep the new load waiting without running a script before it counts as stuck.
constexpr guint STUCK_PAGE_MS = 3000;

void handle_page_answer(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LoadWatch> watch(static_cast<LoadWatch*>(data));
  GErrorSlot error;
  GObjectPtr<JSCValue> value;
  if (JSCValue* raw =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out())) {
    value = adopt_object(raw);
  }
  const auto backend = watch->backend.lock();
  ViewRecord* record = backend ? backend->find_view(watch->window) : nullptr;
  if (record && record->load_number == watch->number && !error) record->page_answered = true;
}

// The record owns this timeout (load_watch), so the record is there whenever it fires.
gboolean check_pending_load(gpointer data) {
  ViewRecord& record = *static_cast<ViewRecord*>(data);
  record.load_watch.ended();
  if (record.closed || !record.pending_load || record.page_answered) return G_SOURCE_REMOVE;
  const ParsedAddress address = *record.pending_load;
  record.pending_load.reset();
  webkit_web_view_terminate_web_process(record.view);
  record.backend->load_canonical(record, address);
  return G_SOURCE_REMOVE;
}

}  // namespace

void GtkBackend::watch_pending_load(ViewRecord& record) {
  const std::uint64_t number = ++record.load_number;
  record.page_answered = false;
  webkit_web_view_evaluate_javascript(record.view, "0", 1, nullptr, nullptr, nullptr,
                                      handle_page_answer,
                                      new LoadWatch{weak_from_this(), record.id, number});
  // A new load's watch replaces the previous one's.
  record.load_watch = SourceOwner(g_timeout_add(STUCK_PAGE_MS, check_pending_load, &record));
}

Result<void> GtkBackend::run_page_script(WindowId window, const std::string& script) {
  auto record = usable(window);
  if (!record) return record.error();
  webkit_web_view_evaluate_javascript((*record)->view, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return {};
}

Result<void> GtkBackend::set_view_zoom(WindowId window, double factor) {
  auto record = usable(window);
  if (!record) return record.error();
  if (!(factor > 0)) return Error{"the zoom factor must be positive"};
  webkit_web_view_set_zoom_level((*record)->view, factor);
  return {};
}

Result<std::string> GtkBackend::view_address(WindowId window) {
  auto record = usable(window);
  if (!record) return record.error();
  const char* uri = webkit_web_view_get_uri((*record)->view);
  return canonical(uri ? uri : "");
}

Result<bool> GtkBackend::is_window_shown(WindowId window) {
  auto record = usable(window);
  if (!record) return record.error();
  return (*record)->show_pending ||
         static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET((*record)->window)));
}

Result<bool> GtkBackend::is_window_iconic(WindowId window) {
  auto record = usable(window);
  if (!record) return record.error();
  return (*record)->iconic;
}

Result<void> GtkBackend::reveal_window(WindowId window) {
  auto record = usable(window);
  if (!record) return record.error();
  show_now(**record);
  return {};
}

Result<void> GtkBackend::hide_window(WindowId window) {
  auto record = usable(window);
  if (!record) return record.error();
  gtk_widget_hide(GTK_WIDGET((*record)->window));
  return {};
}

Result<void> GtkBackend::restore_window(WindowId window) {
  auto record = usable(window);
  if (!record) return record.error();
  gtk_window_deiconify((*record)->window);
  // Asked of the window manager, which reports it later; a bring_window_to_front right after
  // this call must already treat the window as restored.
  (*record)->iconic = false;
  return {};
}

Result<void> GtkBackend::bring_window_to_front(WindowId window) {
  auto record = usable(window);
  if (!record) return record.error();
  show_now(**record);
  // gtk_window_present would also de-iconify a minimised window; bringing to the front leaves
  // it minimised and only raises it, and restoring is restore_window's task.
  if ((*record)->iconic) {
    if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET((*record)->window))) {
      gdk_window_raise(surface);
    }
    return {};
  }
  gtk_window_present((*record)->window);
  gtk_widget_grab_focus(GTK_WIDGET((*record)->view));
  return {};
}

Result<void> GtkBackend::set_overlay_icon(WindowId window, const std::optional<PixelImage>& image) {
  auto record = usable(window);
  if (!record) return record.error();
  (*record)->overlay = image;
  if (!context_.descriptor) return Error{"no application icon"};
  if (image) return apply_badged_icon(**record, context_.descriptor->default_icon, *image);
  apply_plain_icon(**record, context_.descriptor->default_icon);
  return {};
}

Result<WindowPlacement> GtkBackend::window_placement(WindowId window) {
  auto record = usable(window);
  if (!record) return record.error();
  return read_placement(**record);
}

Result<void> GtkBackend::apply_window_placement(WindowId window, const WindowPlacement& placement) {
  auto record = usable(window);
  if (!record) return record.error();
  apply_placement(**record, placement);
  return {};
}

}  // namespace platform::gtk
