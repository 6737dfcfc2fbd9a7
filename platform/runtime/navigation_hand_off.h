// How often a window hands refused navigations on that the user did not start: a page that loops
// refused navigations (a script's location change in a timer, a meta refresh to itself) must not
// flood the desktop with browser tabs. Both backends keep one per window.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

#include "platform/runtime/clock.h"

namespace platform {

// Hand-offs without a user gesture: at most this many within any window of this length.
inline constexpr std::size_t MAX_UNSTARTED_HAND_OFFS = 3;
inline constexpr Duration UNSTARTED_HAND_OFF_WINDOW = std::chrono::seconds(60);

class NavigationHandOffLimit {
 public:
  // True when a refused navigation may be handed on now; one the user started always may, and
  // does not count. UI thread.
  bool admit(bool user_gesture, MonotonicInstant now);

 private:
  std::deque<MonotonicInstant> recent_;  // the admitted unstarted hand-offs inside the window
};

}  // namespace platform
