// Worker threads and command tasks.
#include "platform/runtime/threads.h"

#include <atomic>
#include <future>
#include <latch>

#include "platform/runtime/command_request.h"
#include "platform/runtime/task_pool.h"
#include "runtime_fixture.h"

namespace platform::testing {
namespace {

TEST(WorkerThread, RunsWithTheAskedStackAndReportsFailures) {
  std::atomic<bool> ran{false};
  auto thread =
      start_worker_thread([&] { ran = true; }, WorkerThreadOptions{"descriptor", 8 * 1024 * 1024});
  ASSERT_TRUE(thread.ok()) << thread.error().text;
  wait_for_thread(*thread);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(thread->joinable());
  // A stack the system cannot give: an error with the system's words, and the body never runs.
  std::atomic<bool> ran_huge{false};
  auto huge =
      start_worker_thread([&] { ran_huge = true; }, WorkerThreadOptions{"", std::size_t{1} << 62});
  ASSERT_FALSE(huge.ok());
  EXPECT_FALSE(huge.error().text.empty());
  EXPECT_FALSE(ran_huge);
}

TEST(CommandTasks, RunAtTheSameTimeNeverAwaited) {
  RuntimeApp runtime;
  runtime.assemble();
  // Two tasks that can only finish together: each waits for the other to have started.
  std::latch both_started(2);
  std::promise<void> first_done;
  std::promise<void> second_done;
  (void)start_command_task(runtime.app, [&] {
    both_started.arrive_and_wait();
    first_done.set_value();
  });
  (void)start_command_task(runtime.app, [&] {
    both_started.arrive_and_wait();
    second_done.set_value();
  });
  EXPECT_EQ(first_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(second_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(CommandTasks, TwoTasksGetTwoThreadsWhenOneThreadWaits) {
  // A pool whose only thread has just gone back to waiting: the first of two new tasks wakes it,
  // and the second needs a thread of its own even before the woken one has taken its task.
  // Repeated on fresh pools so the moment between waking and taking is hit.
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    TaskPool pool;
    std::promise<void> warmed;
    pool.start([&] { warmed.set_value(); });
    warmed.get_future().wait();
    auto both_started = std::make_shared<std::latch>(2);
    auto first_done = std::make_shared<std::promise<void>>();
    auto second_done = std::make_shared<std::promise<void>>();
    pool.start([both_started, first_done] {
      both_started->arrive_and_wait();
      first_done->set_value();
    });
    pool.start([both_started, second_done] {
      both_started->arrive_and_wait();
      second_done->set_value();
    });
    ASSERT_EQ(first_done->get_future().wait_for(std::chrono::seconds(10)),
              std::future_status::ready);
    ASSERT_EQ(second_done->get_future().wait_for(std::chrono::seconds(10)),
              std::future_status::ready);
  }
}

}  // namespace
}  // namespace platform::testing
