#include "src/liveness.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/runtime/debug_log.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/fatal.h"
#include "platform/runtime/threads.h"
#include "src/home.h"
#include "src/navigation.h"

namespace tavik {
namespace {

using platform::MonotonicInstant;

// The bootstrap page has no hook and can never answer, so a probe there would only lead to
// reloads that wipe what the user is typing into its server form. While window "main" shows a
// local page the watchdog rests, and the silence window restarts, so a return to the hosted page
// is not reloaded at once. True when it rests; a current address that cannot be read counts as
// not local.
bool rest_on_local_page(const platform::Window& main_window, Liveness& liveness) {
  const auto current = platform::query_view_address(main_window);
  if (!current) return false;
  const auto parsed = platform::parse_address(*current);
  if (!parsed || !same_origin(*parsed, local_page_address())) return false;
  platform::replace_shared_value(liveness.probe_sent, std::optional<MonotonicInstant>());
  platform::replace_shared_value(liveness.last_answer, platform::monotonic_now());
  return true;
}

bool same_host_and_port(const platform::ParsedAddress& a, const platform::ParsedAddress& b) {
  return platform::address_host(a) == platform::address_host(b) &&
         platform::address_port_or_default(a) == platform::address_port_or_default(b);
}

}  // namespace

void alive(Liveness& liveness, const platform::AppHandle& app) {
  (void)app;
  const MonotonicInstant now = platform::monotonic_now();
  platform::replace_shared_value(liveness.last_answer, now);
  platform::replace_shared_value(liveness.probe_sent, std::optional<MonotonicInstant>());
  platform::replace_shared_value(liveness.answered_once, true);
}

void send_liveness_probe(const platform::AppHandle& app) {
  const auto main_window = platform::find_window_by_label(app, MAIN_WINDOW_LABEL);
  if (!main_window) return;
  const auto liveness = platform::get_shared_state<Liveness>(app);
  // Held while the script is handed over, so a probe and its instant go out together; handing a
  // script over only posts to the UI thread and never waits for it.
  auto probe_sent = platform::lock_shared_value(liveness->probe_sent);
  if (!*probe_sent) *probe_sent = platform::monotonic_now();
  platform::drop_failure(
      "send the liveness probe",
      platform::run_page_script(*main_window, std::string(LIVENESS_PROBE_SCRIPT)));
}

void handle_window_event(const platform::Window& window, const platform::WindowEvent& event) {
  if (window.label != MAIN_WINDOW_LABEL || event.kind != platform::WindowEventKind::focus_gained) {
    return;
  }
  const auto liveness = platform::find_shared_state<Liveness>(window.app);
  if (!liveness || !platform::copy_shared_value(liveness->answered_once)) return;
  if (rest_on_local_page(window, *liveness)) return;
  send_liveness_probe(platform::share_app_handle(window.app));
}

void run_watchdog_cycle(const platform::AppHandle& app) {
  const auto main_window = platform::find_window_by_label(app, MAIN_WINDOW_LABEL);
  if (!main_window) return;
  const auto shown = platform::query_window_shown(*main_window);
  if (!shown || !*shown) return;
  // A failing query counts as not minimised.
  const auto iconic = platform::query_window_iconic(*main_window);
  if (iconic && *iconic) return;

  const auto liveness = platform::get_shared_state<Liveness>(app);
  if (!platform::copy_shared_value(liveness->answered_once)) return;
  if (rest_on_local_page(*main_window, *liveness)) return;

  const auto probe_sent = platform::copy_shared_value(liveness->probe_sent);
  const auto silence = platform::time_since(platform::copy_shared_value(liveness->last_answer));
  if (!probe_sent) {
    if (silence > PROBE_AFTER_SILENCE) send_liveness_probe(app);
    return;
  }
  if (platform::time_since(*probe_sent) > PROBE_ANSWER_TIMEOUT) reload_unresponsive_main(app);
}

void run_liveness_watchdog(const platform::WeakAppHandle& weak) {
  for (;;) {
    platform::pause_thread(WATCHDOG_TICK);
    // Held for one cycle only, so the application can end while the thread pauses.
    const platform::AppHandle app = platform::lock_app_handle(weak);
    if (!app) return;
    run_watchdog_cycle(app);
  }
}

void start_liveness_watchdog(const platform::AppHandle& app) {
  auto thread = platform::start_worker_thread(
      [weak = platform::weak_app_handle(app)] { run_liveness_watchdog(weak); },
      platform::WorkerThreadOptions{"liveness watchdog", 0});
  if (!thread) platform::fatal("cannot start the liveness watchdog: " + thread.error().text);
  // Dropping the handle lets the thread run on until the application has ended.
}

void reload_unresponsive_main(const platform::AppHandle& app) {
  const auto main_window = platform::find_window_by_label(app, MAIN_WINDOW_LABEL);
  if (!main_window) return;
  const auto liveness = platform::get_shared_state<Liveness>(app);
  {
    auto last_reload = platform::lock_shared_value(liveness->last_reload);
    if (*last_reload && std::chrono::floor<std::chrono::seconds>(
                            platform::time_since(**last_reload)) < MIN_RELOAD_INTERVAL) {
      return;
    }
    *last_reload = platform::monotonic_now();
  }
  const platform::ParsedAddress address = reload_target(app, *main_window);
  platform::print_to_stderr(std::string(UNRESPONSIVE_RELOAD_LINE) + std::string(address.href()));
  reload_main_at(app, *main_window, address);
}

void reload_main_at(const platform::AppHandle& app, const platform::Window& main_window,
                    const platform::ParsedAddress& address) {
  platform::drop_failure("reload the main window", platform::load_address(main_window, address));
  const auto liveness = platform::find_shared_state<Liveness>(app);
  if (!liveness) return;
  platform::replace_shared_value(liveness->last_answer, platform::monotonic_now());
  platform::replace_shared_value(liveness->probe_sent, std::optional<MonotonicInstant>());
}

platform::ParsedAddress reload_target(const platform::AppHandle& app,
                                      const platform::Window& main_window) {
  platform::ParsedAddress home = read_home_address(app).value_or(cloud_app_address());
  const auto current_text = platform::query_view_address(main_window);
  if (!current_text) return home;
  auto current = platform::parse_address(*current_text);
  if (!current) return home;
  if (is_allowed_in_app(app, *current)) return std::move(*current);
  if (same_host_and_port(*current, home)) return std::move(*current);
  return home;
}

}  // namespace tavik
