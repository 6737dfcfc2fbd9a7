// Worker threads and command tasks.
#include "platform/runtime/threads.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>

#include "platform/runtime/command_request.h"
#include "platform/runtime/fatal.h"
#include "platform/runtime/shared_value.h"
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

// Where no caller can be answered, an exception is fatal: one line on standard error, exit 101.
TEST(ExceptionPolicyDeath, ThrowsWithNoOneToAnswerAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    void (*run)();
    const char* line;  // the whole of standard error
  };
  const Case cases[] = {
      {"a platform thread's body throws",
       [] {
         auto thread = start_worker_thread([] { throw std::runtime_error("worker broke"); },
                                           WorkerThreadOptions{"probe worker", 0});
         wait_for_thread(*thread);
       },
       "^uncaught exception on thread \"probe worker\": worker broke\n$"},
      {"a command task throws while it holds a shared state's lock",
       [] {
         RuntimeApp runtime;
         runtime.assemble();
         auto value = std::make_shared<SharedValue<int>>(1);
         (void)start_command_task(runtime.app, [value] {
           auto locked = lock_shared_value(*value);
           *locked = 2;
           throw std::runtime_error("half changed");
         });
         std::this_thread::sleep_for(std::chrono::seconds(30));
       },
       "^an exception left a shared state's lock held\n$"},
      {"a callback on the UI thread lets an exception out",
       [] {
         make_uncaught_exceptions_fatal();
         ::pthread_setname_np(::pthread_self(), "ui");
         const std::function<void()> callback = [] { throw std::runtime_error("callback broke"); };
         // The toolkit's C code between the loop and the callback cannot be unwound through.
         const auto from_c_code = [&callback]() noexcept { callback(); };
         from_c_code();
       },
       "^uncaught exception on thread \"ui\": callback broke\n$"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(FATAL_EXIT_CODE), c.line) << c.what;
  }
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

#ifdef TAVIK_ASSERT_THREADS
TEST(UiThreadAsserts, WindowOperationsOffTheUiThreadAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void(MemoryBackend&)> call;
  };
  const Case cases[] = {
      // Creating a window, which needs no window yet.
      {"create_window", [](MemoryBackend& b) { (void)b.create_window(WebViewWindowSettings{}); }},
      // An operation on a window, even one that does not exist.
      {"view_address", [](MemoryBackend& b) { (void)b.view_address(1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBackend backend;
    EXPECT_EXIT(std::thread([&] { c.call(backend); }).join(), ::testing::ExitedWithCode(101),
                std::string(c.name) + ".*called off the UI thread");
  }
}
#endif

}  // namespace
}  // namespace platform::testing
