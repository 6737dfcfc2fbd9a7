/*
 * Shows desktop notices without blocking the poster. enqueue appends each title and body to a
 * shared NoticeQueue and, on the first post, starts one worker thread that shows them through the
 * backend one at a time. The queue is reached through the DesktopNotices shared state that
 * on_assemble stores on the application. The state and the worker each hold the queue by
 * shared_ptr, so it lives until both are gone. When the state is destroyed, its destructor sets
 * stopping, and the worker returns only after the queue is empty. The page's notify command goes
 * through prepare_desktop_notice and post_desktop_notice, the same path as other callers.
 */
#include "platform/modules/notifications/notifications.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/runtime/app_core.h"
#include "platform/runtime/command_request.h"
#include "platform/runtime/threads.h"

namespace platform {
namespace {

// Notices waiting for the worker thread, which shows them one at a time.
struct NoticeQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::pair<std::string, std::string>> waiting;
  // Set under the mutex by the first enqueue so that only one worker is started; it is reset when
  // the start fails, so a later post tries again.
  bool worker_started = false;
  // Set only by the DesktopNotices destructor; the worker keeps running until this is true and the
  // queue is empty.
  bool stopping = false;
};

void show_notices(const std::shared_ptr<NoticeQueue>& queue,
                  const std::shared_ptr<Backend>& backend) {
  std::unique_lock lock(queue->mutex);
  for (;;) {
    queue->wake.wait(lock, [&] { return queue->stopping || !queue->waiting.empty(); });
    // The queue is empty here only when stopping is set, so every queued notice is shown before
    // the thread ends.
    if (queue->waiting.empty()) return;
    auto [title, body] = std::move(queue->waiting.front());
    queue->waiting.pop_front();
    // The lock is released while the backend shows the notice, so a slow backend never holds up
    // posters waiting to enqueue.
    lock.unlock();
    (void)backend->show_desktop_notice(title, body);  // a failure to show is dropped
    lock.lock();
  }
}

}  // namespace

// The module's shared state; when the application ends, the worker shows what is left and stops.
struct DesktopNotices {
  std::shared_ptr<NoticeQueue> queue = std::make_shared<NoticeQueue>();
  std::shared_ptr<Backend> backend;

  DesktopNotices() = default;
  DesktopNotices(DesktopNotices&&) noexcept = default;
  DesktopNotices& operator=(DesktopNotices&&) noexcept = default;
  ~DesktopNotices() {
    // A moved-from object has a null queue, such as the local in on_assemble after it is moved
    // into the shared state; it must not stop the worker.
    if (!queue) return;
    std::lock_guard lock(queue->mutex);
    queue->stopping = true;
    queue->wake.notify_all();
  }
};

namespace {

Result<void> enqueue(DesktopNotices& notices, std::string title, std::string body) {
  bool start_worker = false;
  {
    std::lock_guard lock(notices.queue->mutex);
    notices.queue->waiting.emplace_back(std::move(title), std::move(body));
    if (!notices.queue->worker_started) {
      notices.queue->worker_started = true;
      start_worker = true;
    }
    notices.queue->wake.notify_one();
  }
  if (start_worker) {
    // The lambda copies both shared_ptrs, so the worker keeps the queue and backend alive after
    // DesktopNotices is destroyed.
    auto worker = start_worker_thread(
        [queue = notices.queue, backend = notices.backend] { show_notices(queue, backend); },
        WorkerThreadOptions{"notices", 0});
    if (!worker) {
      std::lock_guard lock(notices.queue->mutex);
      // The notice just queued stays in the queue; the next post that does start a worker gets it
      // shown as well.
      notices.queue->worker_started = false;
      return Error{"cannot start the notification thread: " + worker.error().text,
                   ErrorKind::system};
    }
  }
  return {};
}

void notify_command(CommandRequest request) {
  // The fields are read either from an "options" object or from the arguments themselves; a
  // missing or non-string title or body becomes an empty string.
  const nlohmann::json* options = &request.arguments;
  if (request.arguments.is_object() && request.arguments.contains("options")) {
    options = &request.arguments["options"];
  }
  std::string title;
  std::string body;
  if (options->is_object()) {
    if (auto t = options->find("title"); t != options->end() && t->is_string()) title = *t;
    if (auto b = options->find("body"); b != options->end() && b->is_string()) body = *b;
  }
  auto notice = prepare_desktop_notice(request.app, std::move(title), std::move(body));
  if (!notice) {
    answer_command(request, notice.error());
    return;
  }
  auto posted = post_desktop_notice(std::move(notice).value());
  if (!posted) {
    answer_command(request, posted.error());
    return;
  }
  answer_command(request, nlohmann::json());
}

}  // namespace

ShellModule enable_desktop_notices() {
  ShellModule module;
  module.name = std::string(NOTIFICATION_MODULE);
  module.on_assemble = [](const AppHandle& app) -> Result<void> {
    DesktopNotices notices;
    notices.backend = core_of(app).backend;
    add_shared_state_at_run_time(app, std::move(notices));
    return {};
  };
  const std::string prefix = std::string(NOTIFICATION_MODULE) + ":";
  module.commands.emplace_back(prefix + "notify", notify_command);
  // Always answers that permission is granted; no check is made.
  module.commands.emplace_back(prefix + "is_permission_granted", [](CommandRequest request) {
    answer_command(request, nlohmann::json(true));
  });
  module.commands.emplace_back(prefix + "request_permission", [](CommandRequest request) {
    answer_command(request, nlohmann::json("granted"));
  });
  return module;
}

Result<DesktopNotice> prepare_desktop_notice(const AppHandle& app, std::string title,
                                             std::string body) {
  if (!find_shared_state<DesktopNotices>(app)) {
    return Error{"the notification module is not attached", ErrorKind::not_available};
  }
  return DesktopNotice{share_app_handle(app), std::move(title), std::move(body)};
}

Result<void> post_desktop_notice(DesktopNotice notice) {
  auto notices = find_shared_state<DesktopNotices>(notice.app);
  if (!notices) return Error{"the notification module is not attached", ErrorKind::not_available};
  return enqueue(*notices, std::move(notice.title), std::move(notice.body));
}

}  // namespace platform
