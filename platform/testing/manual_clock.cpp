/*
 * Holds test-controlled time under one mutex and condition variable: pause parks the caller until
 * advance moves now_ to its target, and tests wait on the paused count before advancing.
 * ScopedManualClock installs its clock on construction and installs null on destruction.
 */
#include "platform/testing/manual_clock.h"

#include <chrono>

namespace platform::testing {

MonotonicInstant ManualClock::now() {
  std::lock_guard lock(mutex_);
  return MonotonicInstant{now_};
}

void ManualClock::pause(Duration duration) {
  std::unique_lock lock(mutex_);
  const Duration until = now_ + duration;
  // Counted and announced before waiting, so a test blocked in wait_for_paused_threads wakes as
  // soon as this thread is parked.
  ++paused_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return now_ >= until; });
  --paused_;
  changed_.notify_all();
}

void ManualClock::advance(Duration duration) {
  std::lock_guard lock(mutex_);
  now_ += duration;
  changed_.notify_all();
}

std::size_t ManualClock::paused_threads() {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool ManualClock::wait_for_paused_threads(std::size_t count) {
  std::unique_lock lock(mutex_);
  // A real-time guard only, so a broken test fails instead of hanging.
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return paused_ >= count; });
}

ScopedManualClock::ScopedManualClock() : clock_(std::make_shared<ManualClock>()) {
  install_clock(clock_);
}

ScopedManualClock::~ScopedManualClock() { install_clock(nullptr); }

}  // namespace platform::testing
