// Whether the page in window "main" still answers, and its reload when it stops.
#pragma once

#include <optional>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/shared_value.h"
#include "platform/runtime/window.h"
#include "platform/runtime/window_types.h"

namespace tavik {

// Shared state, one lock per field.
struct Liveness {
  platform::SharedValue<platform::MonotonicInstant> last_answer;
  platform::SharedValue<std::optional<platform::MonotonicInstant>> probe_sent;
  platform::SharedValue<std::optional<platform::MonotonicInstant>> last_reload;
  platform::SharedValue<bool> answered_once;
};

// Command alive (UI thread): the page answered.
void alive(Liveness& liveness, const platform::AppHandle& app);

// Every window event (UI thread).
void handle_window_event(const platform::Window& window, const platform::WindowEvent& event);

// The watchdog thread's body; never returns.
[[noreturn]] void run_liveness_watchdog(platform::AppHandle app);

// Starts the watchdog thread with its own copy of the handle; a failure to start it is fatal.
void start_liveness_watchdog(const platform::AppHandle& app);

}  // namespace tavik
