#include "platform/runtime/clock.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace platform {
namespace {

class SteadyClock final : public Clock {
 public:
  MonotonicInstant now() override {
    return MonotonicInstant{
        std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch())};
  }
  void pause(Duration duration) override {
    if (duration > Duration::zero()) std::this_thread::sleep_for(duration);
  }
};

// The process clock is the one piece of process-wide state outside the state registry: the shell
// reads the clock before any application (and so any registry) exists.
struct ClockSlot {
  std::mutex mutex;
  std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
};

ClockSlot& clock_slot() {
  static ClockSlot slot;
  return slot;
}

}  // namespace

std::shared_ptr<Clock> process_clock() {
  ClockSlot& slot = clock_slot();
  std::lock_guard lock(slot.mutex);
  return slot.clock;
}

void install_clock(std::shared_ptr<Clock> clock) {
  ClockSlot& slot = clock_slot();
  std::lock_guard lock(slot.mutex);
  slot.clock = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

MonotonicInstant monotonic_now() { return process_clock()->now(); }

Duration time_since(MonotonicInstant earlier) {
  return std::max(Duration::zero(), monotonic_now().since_origin - earlier.since_origin);
}

void pause_thread(Duration duration) { process_clock()->pause(duration); }

}  // namespace platform
