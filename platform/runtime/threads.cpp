/*
 * Wraps POSIX threads. start_worker_thread sets up the thread attributes, hands a heap Start
 * record holding the task and name to thread_main, and wraps the pthread handle in a WorkerThread.
 * The new thread owns that record and frees it when its body returns, while the WorkerThread only
 * tracks whether the handle can still be joined. wait_for_thread joins it once; dropping or
 * overwriting a joinable WorkerThread detaches it instead, so the thread runs on by itself.
 */
#include "platform/runtime/threads.h"

#include <pthread.h>

#include <cstring>
#include <exception>

#include "platform/runtime/fatal.h"

namespace platform {

struct WorkerThread::Native {
  pthread_t thread{};
  bool joinable = false;
};

namespace {

struct Start {
  Task body;
  std::string name;
};

void* thread_main(void* raw) {
  // Owning the record here frees the task and name when the body returns.
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  if (!start->name.empty()) {
    // The system limits names to 15 bytes.
    ::pthread_setname_np(::pthread_self(), start->name.substr(0, 15).c_str());
  }
  // An exception has no one to answer on a thread of its own: it ends the process like a fatal
  // error rather than unwinding into the system's thread code.
  try {
    start->body();
  } catch (...) {
    fatal_exception("thread \"" + start->name + "\"", std::current_exception());
  }
  return nullptr;
}

}  // namespace

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;
WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    // The thread held before is detached, not joined, so an assignment never blocks.
    if (native_ && native_->joinable) ::pthread_detach(native_->thread);
    native_ = std::move(other.native_);
  }
  return *this;
}

WorkerThread::~WorkerThread() {
  if (native_ && native_->joinable) ::pthread_detach(native_->thread);
}

bool WorkerThread::joinable() const { return native_ && native_->joinable; }

Result<WorkerThread> start_worker_thread(Task body, WorkerThreadOptions options) {
  pthread_attr_t attributes;
  if (int code = ::pthread_attr_init(&attributes); code != 0)
    return Error{std::strerror(code), ErrorKind::system};
  if (options.stack_size != 0) {
    if (int code = ::pthread_attr_setstacksize(&attributes, options.stack_size); code != 0) {
      ::pthread_attr_destroy(&attributes);
      return Error{std::strerror(code), ErrorKind::system};
    }
  }
  auto start = std::make_unique<Start>(Start{std::move(body), std::move(options.name)});
  auto native = std::make_unique<WorkerThread::Native>();
  const int code = ::pthread_create(&native->thread, &attributes, thread_main, start.get());
  ::pthread_attr_destroy(&attributes);
  if (code != 0) return Error{std::strerror(code), ErrorKind::system};
  // Released only after a successful create: on failure the unique_ptr still frees the task, since
  // no thread will.
  start.release();  // the thread owns it now
  native->joinable = true;
  WorkerThread thread;
  thread.native_ = std::move(native);
  return thread;
}

void wait_for_thread(WorkerThread& thread) {
  if (!thread.native_ || !thread.native_->joinable) return;
  ::pthread_join(thread.native_->thread, nullptr);
  // Marking it unjoinable keeps a second wait, or the destructor, from using the joined handle
  // again.
  thread.native_->joinable = false;
}

}  // namespace platform
