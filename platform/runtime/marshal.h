// The one way work reaches the UI thread. Window operations use it; so may any code of the shell
// that must run there.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <utility>

#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/task.h"

namespace platform {

// Queues `task` for the UI thread and returns at once; false when the event loop has ended (the
// task is then dropped). Any thread.
bool post_to_ui(const AppHandle& app, Task task);

// True on the UI thread.
bool is_ui_thread(const AppHandle& app);

// Runs `work` on the UI thread and waits for its result, without a time limit; on the UI thread
// it runs at once. Fails when the UI side cannot run it (the event loop has ended or drops it).
// Never call it while holding a lock the UI thread may take.
template <class T>
Result<T> run_on_ui_and_wait(const AppHandle& app, std::function<Result<T>()> work) {
  if (is_ui_thread(app)) return work();
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto future = promise->get_future();
  // Only the task holds the promise: a task dropped unrun breaks it and wakes the waiter.
  const bool posted =
      post_to_ui(app, [promise = std::move(promise), work = std::move(work)]() mutable {
        promise->set_value(work());
      });
  if (!posted) return Error{"the user interface is no longer running", ErrorKind::window_closed};
  try {
    return future.get();
  } catch (const std::future_error&) {
    // The queued work was destroyed without running: the loop ended meanwhile.
    return Error{"the user interface is no longer running", ErrorKind::window_closed};
  }
}

}  // namespace platform
