// Window operations from other threads are carried to the UI thread; those with an answer wait
// for it, script hand-overs do not, and nothing waits forever once the UI is gone.
#include "platform/runtime/marshal.h"

#include <future>
#include <thread>

#include "platform/runtime/window.h"
#include "runtime_fixture.h"

namespace platform::testing {
namespace {

TEST(Marshal, WorkerQueriesAreAnsweredByTheUiThread) {
  RuntimeApp runtime;
  runtime.assemble();
  Window main = runtime.open_window("main");
  runtime.backend->set_view_address("main", "https://shown.example/app");

  std::thread::id ran_on;
  auto shown = std::async(std::launch::async, [&] {
    (void)run_on_ui_and_wait<int>(runtime.app, [&]() -> Result<int> {
      ran_on = std::this_thread::get_id();
      return 1;
    });
    return query_view_address(main);
  });
  ASSERT_TRUE(runtime.backend->run_ui_tasks_until(
      [&] { return shown.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  auto address = shown.get();
  ASSERT_TRUE(address.ok());
  EXPECT_EQ(*address, "https://shown.example/app");
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(Marshal, ScriptsFromWorkersArePostedNotAwaited) {
  RuntimeApp runtime;
  runtime.assemble();
  Window main = runtime.open_window("main");
  std::thread worker([&] { EXPECT_TRUE(run_page_script(main, "probe()").ok()); });
  worker.join();  // returned without the UI thread running anything
  EXPECT_TRUE(runtime.backend->window("main")->scripts.empty());
  runtime.backend->run_ui_tasks();
  EXPECT_EQ(runtime.backend->window("main")->scripts, std::vector<std::string>{"probe()"});
}

TEST(Marshal, QueriesFailOnceTheLoopHasEnded) {
  RuntimeApp runtime;
  runtime.assemble();
  Window main = runtime.open_window("main");
  auto pending = std::async(std::launch::async, [&] { return query_window_shown(main); });
  // The loop ends before or while the query waits; either way it fails instead of hanging.
  exit_application(runtime.app, 0);
  EXPECT_FALSE(pending.get().ok());
  auto late = std::async(std::launch::async, [&] { return query_window_shown(main); }).get();
  EXPECT_FALSE(late.ok());
}

TEST(Marshal, ClosedWindowsAnswerWithAnError) {
  RuntimeApp runtime;
  runtime.assemble();
  Window main = runtime.open_window("main");
  runtime.backend->close_window("main");
  EXPECT_FALSE(find_window_by_label(runtime.app, "main"));
  EXPECT_FALSE(load_address(main, parse_address("https://a.example").value()).ok());
  EXPECT_FALSE(run_page_script(main, "x").ok());
}

}  // namespace
}  // namespace platform::testing
