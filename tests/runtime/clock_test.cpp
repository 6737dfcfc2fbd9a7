// Every wait goes through the process clock; with a manual clock nothing sleeps.
#include "platform/runtime/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/testing/manual_clock.h"

namespace platform::testing {
namespace {

using std::chrono::seconds;

TEST(ManualClock, PauseReturnsOnlyWhenAdvancedFarEnough) {
  ScopedManualClock clock;
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    pause_thread(seconds(5));
    woke = true;
  });
  ASSERT_TRUE(clock->wait_for_paused_threads(1));
  clock->advance(seconds(4));
  EXPECT_EQ(clock->paused_threads(), 1u);  // 4 s of 5: still paused
  EXPECT_FALSE(woke);
  clock->advance(seconds(1));
  sleeper.join();
  EXPECT_TRUE(woke);
}

TEST(ManualClock, ReadingsFollowTheClock) {
  ScopedManualClock clock;
  const MonotonicInstant start = monotonic_now();
  clock->advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(time_since(start), std::chrono::milliseconds(1500));
  // An instant after now gives zero, never a negative time.
  const MonotonicInstant later{start.since_origin + seconds(10)};
  EXPECT_EQ(time_since(later), Duration::zero());
}

TEST(ProcessClock, SteadyClockAgainOnceTheManualOneIsGone) {
  { ScopedManualClock clock; }
  const MonotonicInstant a = monotonic_now();
  const MonotonicInstant b = monotonic_now();
  EXPECT_LE(a, b);
  EXPECT_GT(a.since_origin.count(), 0);
}

}  // namespace
}  // namespace platform::testing
