/*
 * Applies the sliding-window limit to hand-offs the user did not start.
 */
#include "platform/runtime/navigation_hand_off.h"

namespace platform {

bool NavigationHandOffLimit::admit(bool user_gesture, MonotonicInstant now) {
  if (user_gesture) return true;
  while (!recent_.empty() &&
         now.since_origin - recent_.front().since_origin >= UNSTARTED_HAND_OFF_WINDOW) {
    recent_.pop_front();
  }
  // With hand-offs admitted at 0, 10 and 20 s, one at 30 s is refused and not recorded; at 60 s
  // the entry from 0 s expires and the call passes.
  if (recent_.size() >= MAX_UNSTARTED_HAND_OFFS) return false;
  recent_.push_back(now);
  return true;
}

}  // namespace platform
