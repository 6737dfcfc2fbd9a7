// A clock that moves only when a test advances it, so tests of timed behaviour never sleep.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/runtime/clock.h"

namespace platform::testing {

class ManualClock final : public Clock {
 public:
  MonotonicInstant now() override;
  // Returns once the clock has been advanced by at least `duration` from the moment of the call.
  void pause(Duration duration) override;

  // Moves the clock forward and wakes every pause that has run out. Any thread.
  void advance(Duration duration);
  // How many threads are inside pause right now.
  std::size_t paused_threads();
  // Blocks until at least `count` threads are inside pause (a real-time guard of a few seconds
  // fails the wait instead of hanging); returns whether they arrived.
  bool wait_for_paused_threads(std::size_t count);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Duration now_{Duration(1'000'000'000)};
  std::size_t paused_ = 0;
};

// Installs a fresh manual clock as the process clock for the lifetime of this object.
class ScopedManualClock {
 public:
  ScopedManualClock();
  ~ScopedManualClock();
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;
  ManualClock& operator*() { return *clock_; }
  ManualClock* operator->() { return clock_.get(); }

 private:
  std::shared_ptr<ManualClock> clock_;
};

}  // namespace platform::testing
