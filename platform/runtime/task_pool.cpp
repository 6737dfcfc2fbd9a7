#include "platform/runtime/task_pool.h"

#include "platform/runtime/fatal.h"
#include "platform/runtime/threads.h"

namespace platform {

struct TaskPool::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> queue;
  std::size_t threads = 0;
  // Threads that will take a queued task without being started: those waiting, including one
  // woken but not yet scheduled, and those being started. Each takes one task off the queue.
  std::size_t idle = 0;
  std::uint64_t started = 0;
  bool stopping = false;
};

namespace {

void worker_loop(const std::shared_ptr<TaskPool::Shared>& shared);

}  // namespace

TaskPool::TaskPool() : shared_(std::make_shared<Shared>()) {}

TaskPool::~TaskPool() {
  std::lock_guard lock(shared_->mutex);
  shared_->stopping = true;
  shared_->wake.notify_all();
}

std::uint64_t TaskPool::start(Task task) {
  std::uint64_t number = 0;
  bool new_thread = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(task));
    number = ++shared_->started;
    // Every queued task beyond the threads that are free needs a thread of its own: a woken
    // thread stays free until it takes a task, so counting it as busy would leave this one
    // waiting behind another.
    if (shared_->queue.size() > shared_->idle && shared_->threads < MAX_THREADS) {
      ++shared_->threads;
      ++shared_->idle;
      new_thread = true;
    }
    shared_->wake.notify_one();
  }
  if (new_thread) {
    auto thread = start_worker_thread([shared = shared_] { worker_loop(shared); },
                                      WorkerThreadOptions{"command-task", 0});
    if (!thread) fatal("cannot start a command task thread: " + thread.error().text);
  }
  return number;
}

namespace {

void worker_loop(const std::shared_ptr<TaskPool::Shared>& shared) {
  // The thread was counted free when it was started.
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
    --shared->idle;
    if (shared->queue.empty()) break;  // stopping with nothing left
    Task task = std::move(shared->queue.front());
    shared->queue.pop_front();
    lock.unlock();
    // A task that throws answers its caller: what it holds, its request among them, is released
    // while the exception is under way, so the request's responder reports a failure. The worker
    // goes on with the next task.
    try {
      Task running = std::move(task);
      running();
    } catch (...) {
    }
    lock.lock();
    ++shared->idle;
  }
  --shared->threads;
}

}  // namespace

}  // namespace platform
