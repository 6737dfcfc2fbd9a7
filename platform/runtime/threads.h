// Threads of the platform and of the shell beside the UI thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/base/result.h"
#include "platform/runtime/task.h"

namespace platform {

struct WorkerThreadOptions {
  std::string name;            // shown by debuggers; empty for none
  std::size_t stack_size = 0;  // bytes; 0 for the system's default
};

// A started thread. Dropping it without wait_for_thread lets the thread run on by itself.
class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(WorkerThread&&) noexcept;
  WorkerThread& operator=(WorkerThread&&) noexcept;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread();

  bool joinable() const;

 private:
  friend Result<WorkerThread> start_worker_thread(Task, WorkerThreadOptions);
  friend void wait_for_thread(WorkerThread&);
  struct Native;
  std::unique_ptr<Native> native_;
};

// Starts a thread running `body`. Fails with the system's description when the thread cannot be
// created (for instance a stack size the system refuses). Any thread.
[[nodiscard]] Result<WorkerThread> start_worker_thread(Task body, WorkerThreadOptions options = {});

// Waits until the thread's body has returned. Any thread but the one waited for.
void wait_for_thread(WorkerThread& thread);

}  // namespace platform
