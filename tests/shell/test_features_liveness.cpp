// The liveness watchdog: the command alive, the probe, the focus probe, the watchdog's cycle and
// its reloads, driven by a manual clock; and where a reload goes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/shared_value.h"
#include "platform/runtime/window.h"
#include "src/home.h"
#include "src/liveness.h"
#include "tests/shell/features_fixture.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
using platform::MonotonicInstant;
using platform::WindowEventKind;
using test::FeaturesFixture;

constexpr std::string_view HOSTED_PAGE = "https://tavik.app/app/room?id=7";

class Watchdog : public ::testing::Test {
 protected:
  Watchdog() { fixture_.backend().set_view_address("main", std::string(HOSTED_PAGE)); }

  FeaturesFixture& f() { return fixture_; }
  Liveness& liveness() { return *platform::get_shared_state<Liveness>(fixture_.app()); }
  std::optional<MonotonicInstant> probe_sent() {
    return platform::copy_shared_value(liveness().probe_sent);
  }
  MonotonicInstant last_answer() { return platform::copy_shared_value(liveness().last_answer); }
  std::optional<MonotonicInstant> last_reload() {
    return platform::copy_shared_value(liveness().last_reload);
  }

  void answer() {
    auto call = fixture_.shell().call("alive", {}, "main", "https://tavik.app");
    EXPECT_EQ(test::ShellFixture::answer_text(*call), "null");
  }
  void cycle() {
    run_watchdog_cycle(fixture_.app());
    fixture_.backend().run_ui_tasks();
  }
  void focus(std::string_view label = "main",
             WindowEventKind kind = WindowEventKind::focus_gained) {
    fixture_.backend().send_window_event(label, kind);
    fixture_.backend().run_ui_tasks();
  }
  std::size_t probes() { return fixture_.scripts_equal_to(LIVENESS_PROBE_SCRIPT); }
  std::size_t reloads() { return fixture_.loads().size(); }

  // Runs one cycle with standard error captured and returns what it wrote.
  std::string cycle_with_stderr() {
    ::testing::internal::CaptureStderr();
    cycle();
    return ::testing::internal::GetCapturedStderr();
  }

 private:
  FeaturesFixture fixture_;
};

TEST_F(Watchdog, NothingBeforeTheFirstAnswer) {
  f().advance(10min);
  cycle();
  focus();
  EXPECT_EQ(probes(), 0u);
  EXPECT_EQ(reloads(), 0u);
  EXPECT_FALSE(probe_sent());
}

TEST_F(Watchdog, ProbesAfterStrictlyThirtySecondsOfSilence) {
  answer();
  const MonotonicInstant answered = f().now();
  EXPECT_EQ(last_answer(), answered);
  f().advance(30s);
  cycle();  // exactly 30 s: no probe
  EXPECT_EQ(probes(), 0u);
  f().advance(1ns);
  cycle();
  EXPECT_EQ(probes(), 1u);
  EXPECT_EQ(probe_sent(), f().now());
  // A probe already pending is not sent again by the next cycle.
  f().advance(1s);
  cycle();
  EXPECT_EQ(probes(), 1u);
}

TEST_F(Watchdog, ReloadsWhenTheProbeIsStrictlyOlderThanEightSeconds) {
  answer();
  f().advance(31s);
  cycle();
  ASSERT_TRUE(probe_sent());
  f().advance(8s);
  EXPECT_EQ(cycle_with_stderr(), "");  // exactly 8 s: no reload
  EXPECT_EQ(reloads(), 0u);
  f().advance(1ns);
  EXPECT_EQ(cycle_with_stderr(),
            "화면이 응답하지 않아 다시 불러옵니다: https://tavik.app/app/room?id=7\n");
  EXPECT_EQ(f().loads(), std::vector<std::string>{std::string(HOSTED_PAGE)});
  EXPECT_FALSE(probe_sent());
  EXPECT_EQ(last_answer(), f().now());
  EXPECT_EQ(last_reload(), f().now());
}

TEST_F(Watchdog, AnAnswerWithinEightSecondsPreventsTheReload) {
  answer();
  f().advance(31s);
  cycle();
  f().advance(7s);
  answer();
  EXPECT_FALSE(probe_sent());
  f().advance(2s);
  cycle();
  EXPECT_EQ(reloads(), 0u);
  EXPECT_EQ(probes(), 1u);
}

TEST_F(Watchdog, AutomaticReloadsAreFortyFiveWholeSecondsApart) {
  answer();
  f().advance(100s);
  platform::replace_shared_value(liveness().last_reload, std::optional(f().now()));
  platform::replace_shared_value(liveness().probe_sent, std::optional(f().now()));
  f().advance(44900ms);
  cycle();  // 44.9 s counts as 44 whole seconds: blocked, the probe stays pending
  EXPECT_EQ(reloads(), 0u);
  EXPECT_TRUE(probe_sent());
  f().advance(100ms);
  cycle();
  EXPECT_EQ(reloads(), 1u);
  EXPECT_FALSE(probe_sent());
}

// A page that never answers again, watched on the 5-second tick: a reload every 45 seconds.
TEST_F(Watchdog, SilentPageIsReloadedEveryFortyFiveSeconds) {
  answer();
  std::vector<long> reload_times;
  for (long t = 5; t <= 200; t += 5) {
    f().advance(5s);
    const std::size_t before = reloads();
    ::testing::internal::CaptureStderr();
    cycle();
    (void)::testing::internal::GetCapturedStderr();
    if (reloads() > before) reload_times.push_back(t);
  }
  EXPECT_EQ(reload_times, (std::vector<long>{45, 90, 135, 180}));
}

TEST_F(Watchdog, HiddenOrMinimisedWindowIsLeftAlone) {
  answer();
  f().advance(31s);
  cycle();
  ASSERT_TRUE(probe_sent());
  f().advance(20s);
  f().backend().set_window_iconic("main", true);
  cycle();
  f().backend().set_window_iconic("main", false);
  f().backend().set_window_shown("main", false);
  cycle();
  EXPECT_EQ(reloads(), 0u);
  // Shown and restored again, the old unanswered probe leads to a reload.
  f().backend().set_window_shown("main", true);
  ::testing::internal::CaptureStderr();
  cycle();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(reloads(), 1u);
}

TEST_F(Watchdog, FocusOfMainProbesAndKeepsTheFirstInstant) {
  answer();
  // Other windows and other events of "main" do not probe.
  (void)f().shell().call("open_preview", {{"url", "https://tavik.app/p"}});
  focus("preview");
  focus("main", WindowEventKind::focus_lost);
  focus("main", WindowEventKind::resized);
  EXPECT_EQ(f().scripts_equal_to(LIVENESS_PROBE_SCRIPT, "preview"), 0u);
  EXPECT_EQ(probes(), 0u);
  focus();
  EXPECT_EQ(probes(), 1u);
  const auto first = probe_sent();
  ASSERT_EQ(first, f().now());
  f().advance(3s);
  focus();
  EXPECT_EQ(probes(), 2u);
  EXPECT_EQ(probe_sent(), first);
}

TEST_F(Watchdog, ClosedMainWindowMeansNothingHappens) {
  answer();
  f().advance(31s);
  cycle();
  const auto pending = probe_sent();
  ASSERT_TRUE(pending);
  f().backend().close_window("main");
  f().backend().run_ui_tasks();
  for (int i = 0; i < 20; ++i) {
    f().advance(5s);
    cycle();
  }
  send_liveness_probe(f().app());
  EXPECT_EQ(probe_sent(), pending);
  EXPECT_FALSE(last_reload());
}

// The bootstrap page can never answer a probe: while it is shown (the server chooser, after the
// hosted page has answered), nothing is probed or reloaded and the silence starts anew.
TEST_F(Watchdog, RestsWhileMainShowsTheLocalPage) {
  answer();
  f().advance(31s);
  cycle();
  ASSERT_TRUE(probe_sent());
  f().backend().set_view_address("main", "http://tavik.localhost/index.html?server=1");
  for (int i = 0; i < 40; ++i) {
    f().advance(5s);
    cycle();
  }
  focus();
  EXPECT_EQ(probes(), 1u);  // only the one sent on the hosted page
  EXPECT_EQ(reloads(), 0u);
  EXPECT_FALSE(probe_sent());
  EXPECT_EQ(last_answer(), f().now());

  // Back on the hosted page, silence is counted from the last cycle on the local page.
  f().backend().set_view_address("main", std::string(HOSTED_PAGE));
  f().advance(30s);
  cycle();
  EXPECT_EQ(probes(), 1u);
  f().advance(5s);
  cycle();
  EXPECT_EQ(probes(), 2u);
}

// Another origin on the local host name is an ordinary address and is watched.
TEST_F(Watchdog, OtherPortOfTheLocalHostIsWatched) {
  answer();
  f().backend().set_view_address("main", "http://tavik.localhost:8080/index.html");
  f().advance(31s);
  cycle();
  EXPECT_EQ(probes(), 1u);
}

// The real thread: cycles on its tick, window operations carried to the UI thread.
TEST_F(Watchdog, ThreadProbesAndReloadsOnItsTick) {
  answer();
  auto& clock = f().clock();
  start_liveness_watchdog(f().app());
  ASSERT_TRUE(clock.wait_for_paused_threads(1));
  f().advance(31s);
  ASSERT_TRUE(f().backend().run_ui_tasks_until([&] { return probes() == 1; }));
  ASSERT_TRUE(f().backend().run_ui_tasks_until([&] { return clock.paused_threads() == 1; }));
  ::testing::internal::CaptureStderr();
  f().advance(9s);
  ASSERT_TRUE(f().backend().run_ui_tasks_until([&] { return reloads() == 1; }));
  ASSERT_TRUE(f().backend().run_ui_tasks_until([&] { return clock.paused_threads() == 1; }));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "화면이 응답하지 않아 다시 불러옵니다: https://tavik.app/app/room?id=7\n");
  // The thread now waits on this test's clock, which nothing advances any more.
}

TEST(ReloadTarget, CurrentAddressWhenAllowedOrOnHomesHostAndPort) {
  struct Case {
    const char* home;     // HomeUrl's address
    const char* current;  // what window "main" reports
    const char* target;
  };
  const Case cases[] = {
      // Allowed in window "main": the service and sign-in hosts over https, about and the local
      // page.
      {"https://tavik.app/app", "https://www.tavik.app/app/x?y=1#z",
       "https://www.tavik.app/app/x?y=1#z"},
      {"https://tavik.app/app", "https://accounts.google.com/signin",
       "https://accounts.google.com/signin"},
      {"https://tavik.app/app", "about:blank", "about:blank"},
      // Home's host and port-or-default, under another scheme or path.
      {"http://127.0.0.1:5173/dev", "https://127.0.0.1:5173/other?q",
       "https://127.0.0.1:5173/other?q"},
      {"http://localhost/app", "http://localhost:80/elsewhere", "http://localhost/elsewhere"},
      // Another host, or the same host on another port: home.
      {"https://tavik.app/app", "https://example.com/", "https://tavik.app/app"},
      {"https://tavik.app/app", "http://tavik.app/app", "https://tavik.app/app"},
      {"http://127.0.0.1:5173/dev", "http://127.0.0.1:5174/dev", "http://127.0.0.1:5173/dev"},
      // Not an address: home.
      {"https://tavik.app/app", "not an address", "https://tavik.app/app"},
  };
  FeaturesFixture f;
  const auto main = platform::find_window_by_label(f.app(), "main");
  ASSERT_TRUE(main);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    replace_home_address(f.app(), *platform::parse_address(c.home));
    f.backend().set_view_address("main", c.current);
    EXPECT_EQ(reload_target(f.app(), *main).href(), c.target);
  }
  // An address that cannot be read: home.
  f.backend().set_window_failing("main", true);
  EXPECT_EQ(reload_target(f.app(), *main).href(), "https://tavik.app/app");
}

}  // namespace
}  // namespace tavik
