// A small pool of worker threads for command tasks. Threads start on demand, up to a fixed number.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/runtime/task.h"

namespace platform {

class TaskPool {
 public:
  static constexpr std::size_t MAX_THREADS = 4;

  TaskPool();
  // Lets the queued tasks finish on their threads without waiting for them: a task may hold the
  // last reference to the application, so the pool can end on one of its own threads.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues `task`; returns its number (1, 2, …). Any thread.
  std::uint64_t start(Task task);

  struct Shared;  // the queue and its threads, shared with the threads themselves

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
