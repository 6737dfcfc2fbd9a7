// Whether the page in window "main" still answers, and its reload when it stops: the shared state
// Liveness, the command alive, the probe, the focus handler and the watchdog thread.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/shared_value.h"
#include "platform/runtime/window.h"
#include "platform/runtime/window_types.h"
#include "platform/url/address.h"

namespace tavik {

// The pause before every cycle of the watchdog.
inline constexpr platform::Duration WATCHDOG_TICK = std::chrono::seconds(5);
// With no probe pending, a probe goes out once the last answer is strictly older than this.
inline constexpr platform::Duration PROBE_AFTER_SILENCE = std::chrono::seconds(30);
// A pending probe strictly older than this makes the watchdog reload window "main".
inline constexpr platform::Duration PROBE_ANSWER_TIMEOUT = std::chrono::seconds(8);
// Least time between two automatic reloads, counted in whole seconds.
inline constexpr std::chrono::seconds MIN_RELOAD_INTERVAL{45};

// Calls the hosted page's hook, which answers by calling the command alive; does nothing on a page
// without the hook.
inline constexpr std::string_view LIVENESS_PROBE_SCRIPT =
    "window.__tavikAlive && window.__tavikAlive()";
// Written before the address on standard error when the watchdog reloads window "main".
inline constexpr std::string_view UNRESPONSIVE_RELOAD_LINE =
    "화면이 응답하지 않아 다시 불러옵니다: ";

// Shared state, one lock per field; no step ever holds two of them.
struct Liveness {
  // When the page last answered (or was last reloaded); starts at registration.
  platform::SharedValue<platform::MonotonicInstant> last_answer;
  // When the pending probe went out; none while no probe is pending.
  platform::SharedValue<std::optional<platform::MonotonicInstant>> probe_sent;
  // When the watchdog last reloaded window "main" by itself.
  platform::SharedValue<std::optional<platform::MonotonicInstant>> last_reload;
  // Whether the page has ever called alive; nothing is probed before it has.
  platform::SharedValue<bool> answered_once;
};

// Command alive (UI thread): the page answered; clears a pending probe.
void alive(Liveness& liveness, const platform::AppHandle& app);

// Runs the probe script in window "main", marking the probe pending unless one already is. Holds
// probe_sent's lock while the script is handed over, which never waits for the UI thread. Any
// thread; nothing happens while window "main" is closed.
void send_liveness_probe(const platform::AppHandle& app);

// Every window event (UI thread): window "main" gaining the focus probes the page, once the page
// has answered at least once.
void handle_window_event(const platform::Window& window, const platform::WindowEvent& event);

// One cycle of the watchdog, after its pause (watchdog thread; tests call it on the UI thread):
// probes a silent page, or reloads one whose probe went unanswered, or does nothing.
void run_watchdog_cycle(const platform::AppHandle& app);

// The watchdog thread's body: a cycle every WATCHDOG_TICK while the application lives; it returns
// at the first tick after the application has ended. An exception escaping a cycle ends the
// process as a fatal error rather than only the watching, since a state it may have left
// half-changed is shared with the UI thread.
void run_liveness_watchdog(const platform::WeakAppHandle& weak);

// Starts the watchdog thread with a weak handle; stopped by the application's end, never joined.
// A failure to start it is fatal. UI thread, the last step of the setup hook.
void start_liveness_watchdog(const platform::AppHandle& app);

// The watchdog's reload of an unanswering window "main", at most once per MIN_RELOAD_INTERVAL;
// writes the reload line. Watchdog thread.
void reload_unresponsive_main(const platform::AppHandle& app);

// Loads `address` in window "main" and starts the watchdog's silence afresh with no probe pending:
// the tail of every reload, the watchdog's and the menu's. Any thread.
void reload_main_at(const platform::AppHandle& app, const platform::Window& main_window,
                    const platform::ParsedAddress& address);

// The address window "main" is to be reloaded at: the address it shows when the navigation policy
// allows it there or it lies on the home address's host and port, else the home address. Waits for
// the UI thread to report the current address. Any thread.
platform::ParsedAddress reload_target(const platform::AppHandle& app,
                                      const platform::Window& main_window);

}  // namespace tavik
