// Shared states are found by type: registered once at assembly, or at run time keeping the first
// value; the must-exist form ends the process when a state is missing.
#include <thread>

#include "platform/runtime/command_request.h"
#include "platform/runtime/shared_value.h"
#include "runtime_fixture.h"

namespace platform::testing {
namespace {

// A shared state found by its type; `Counter{}` starts its value at 0, and the first test builds
// it with 7 instead.
struct Counter {
  SharedValue<int> value{0};
};
// `Home` is only ever registered at run time, so the first-value rule can be checked on it alone.
struct Home {
  SharedValue<std::string> address;
};
// No test registers this type, so it drives every missing-state path; the expected error texts
// contain its type name.
struct NeverRegistered {};

TEST(SharedState, FoundByTypeInBothForms) {
  RuntimeApp runtime;
  add_shared_state_at_assembly(runtime.builder, Counter{SharedValue<int>(7)});
  runtime.assemble();

  auto counter = get_shared_state<Counter>(runtime.app);
  EXPECT_EQ(copy_shared_value(counter->value), 7);
  // `find_shared_state` answers a missing type with nullptr, while `get_shared_state` on the same
  // type ends the process (see the death test).
  EXPECT_EQ(find_shared_state<NeverRegistered>(runtime.app), nullptr);
  // The same object every time: a change through one lookup is seen by the next.
  replace_shared_value(counter->value, 8);
  EXPECT_EQ(copy_shared_value(get_shared_state<Counter>(runtime.app)->value), 8);
}

TEST(SharedState, RunTimeRegistrationKeepsTheFirstValue) {
  RuntimeApp runtime;
  runtime.assemble();
  EXPECT_TRUE(add_shared_state_at_run_time(runtime.app, Home{SharedValue<std::string>("first")}));
  // The second registration of the same type reports false and leaves the stored value alone.
  EXPECT_FALSE(add_shared_state_at_run_time(runtime.app, Home{SharedValue<std::string>("second")}));
  EXPECT_EQ(copy_shared_value(get_shared_state<Home>(runtime.app)->address), "first");
}

TEST(SharedState, BindStateArgumentRejectsAMissingState) {
  RuntimeApp runtime;
  add_shared_state_at_assembly(runtime.builder, Counter{});
  runtime.assemble();
  CommandRequest request;
  request.app = runtime.app;
  EXPECT_TRUE(bind_state_argument<Counter>(request).ok());
  // Unlike `get_shared_state`, binding a missing state returns an error carrying the type name
  // instead of exiting.
  auto missing = bind_state_argument<NeverRegistered>(request);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().text.find("NeverRegistered"), std::string::npos);
}

TEST(SharedStateDeath, MissingMustExistStateAndDoubleRegistrationAreFatal) {
  // The threadsafe style re-executes the test binary for each death test, so the child starts from
  // a clean process and not a fork of a threaded one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RuntimeApp runtime;
        runtime.assemble();
        (void)get_shared_state<NeverRegistered>(runtime.app);
      },
      ::testing::ExitedWithCode(101), "NeverRegistered.*not registered");
  // The second `add_shared_state_at_assembly` is itself fatal; the child never reaches `assemble`.
  EXPECT_EXIT(
      {
        RuntimeApp runtime;
        add_shared_state_at_assembly(runtime.builder, Counter{});
        add_shared_state_at_assembly(runtime.builder, Counter{});
      },
      ::testing::ExitedWithCode(101), "registered twice");
}

// Four threads each add 1 a thousand times, each time under the value's lock after a fresh lookup,
// so 4 × 1000 = 4000 only if no increment is lost.
TEST(SharedState, EachValueHasItsOwnLock) {
  RuntimeApp runtime;
  add_shared_state_at_assembly(runtime.builder, Counter{});
  runtime.assemble();
  auto counter = get_shared_state<Counter>(runtime.app);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([app = share_app_handle(runtime.app)] {
      for (int i = 0; i < 1000; ++i) {
        auto locked = lock_shared_value(get_shared_state<Counter>(app)->value);
        *locked += 1;
      }
    });
  }
  // Every thread is joined before the read, so all 4000 increments are done when it happens.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(copy_shared_value(counter->value), 4000);
}

}  // namespace
}  // namespace platform::testing
