// The monotonic clock behind every wait and every reading of time in the platform and the shell.
// Tests install a manual clock (platform/testing/manual_clock.h) so that nothing sleeps.
#pragma once

#include <chrono>
#include <compare>
#include <memory>

namespace platform {

using Duration = std::chrono::nanoseconds;

// A reading of the monotonic clock: nanoseconds since an arbitrary origin fixed per clock.
struct MonotonicInstant {
  Duration since_origin{0};
  friend auto operator<=>(const MonotonicInstant&, const MonotonicInstant&) = default;
};

// A source of monotonic time. Implementations are safe to use from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual MonotonicInstant now() = 0;
  // Blocks the calling thread until the clock has advanced by at least `duration`.
  virtual void pause(Duration duration) = 0;
};

// The process clock: the system's steady clock unless a test installed another. The clock lives
// beside the backend rather than in it because the shell reads it before any application exists.
std::shared_ptr<Clock> process_clock();
// Replaces the process clock; nullptr restores the steady clock. Tests only; any thread.
void install_clock(std::shared_ptr<Clock> clock);

// Now, on the process clock. Any thread.
MonotonicInstant monotonic_now();
// Time elapsed since `earlier`; never negative. Any thread.
Duration time_since(MonotonicInstant earlier);
// Blocks the calling thread for `duration` of process-clock time. Never call it on the UI thread.
void pause_thread(Duration duration);

}  // namespace platform
