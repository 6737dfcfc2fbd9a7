// The shared table of navigation cases (tests/navigation_cases.json) on the in-memory backend, with
// the shell's own filter of window "main"; the real program runs the same table end to end.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/navigation_hand_off.h"
#include "tests/shell/shell_fixture.h"

namespace tavik {
namespace {

using test::ShellFixture;

constexpr const char* COMPANY = "https://allowed.example";

nlohmann::json navigation_cases() {
  std::ifstream in(std::string(TAVIK_SOURCE_DIR) + "/tests/navigation_cases.json");
  return nlohmann::json::parse(in)["cases"];
}

// What the page asks for first, the redirects after it, and what must reach the opener.
struct Route {
  std::string address;
  std::vector<std::string> redirects;
  std::string handed;  // empty: nothing
};

Route route_of(const std::string& target) {
  const std::string refused = "https://refused.example/once?token=1";
  if (target == "refused") return {refused, {}, refused};
  if (target == "redirect_to_refused") {
    return {std::string(COMPANY) + "/redirect", {refused}, refused};
  }
  if (target == "refused_redirecting_to_allowed") {
    return {refused, {std::string(COMPANY) + "/app"}, refused};
  }
  if (target == "allowed") return {std::string(COMPANY) + "/app", {}, ""};
  if (target == "redirect_to_allowed") {
    return {std::string(COMPANY) + "/redirect", {std::string(COMPANY) + "/app"}, ""};
  }
  if (target == "foreign") return {"https://foreign.example/frame", {}, ""};
  if (target == "local_name") return {"http://tavik.localhost/index.html", {}, ""};
  ADD_FAILURE() << "unknown target " << target;
  return {};
}

TEST(NavigationCases, SharedTable) {
  for (const auto& c : navigation_cases()) {
    const std::string kind = c["kind"], target = c["target"], outcome = c["outcome"];
    SCOPED_TRACE(kind + " to " + target);
    ShellFixture shell;
    shell.start();
    ASSERT_EQ(ShellFixture::answer_text(*shell.call("set_server", {{"url", COMPANY}})),
              std::string("\"") + COMPANY + "\"");
    auto& backend = shell.backend();
    const std::string before = backend.window("main")->current_address;
    const Route route = route_of(target);

    if (kind == "frame") {
      EXPECT_EQ(backend.navigate_frame("main", route.address), outcome == "frame_sent");
      EXPECT_TRUE(backend.opened_addresses().empty());
      continue;
    }
    // Every main-frame kind is one navigation to the backend: decided before it is sent.
    const bool shown = backend.navigate("main", route.address, false, route.redirects);
    const auto window = *backend.window("main");
    if (outcome == "shown") {
      EXPECT_TRUE(shown);
      EXPECT_EQ(window.current_address,
                route.redirects.empty() ? route.address : route.redirects.back());
      EXPECT_TRUE(backend.opened_addresses().empty());
      continue;
    }
    ASSERT_EQ(outcome, "handed_on");
    EXPECT_FALSE(shown);
    EXPECT_EQ(window.current_address, before);
    EXPECT_EQ(backend.opened_addresses(), std::vector<std::string>{route.handed});
    for (const std::string& sent : window.sent) EXPECT_NE(sent, route.handed);
  }
}

TEST(NavigationCases, UnstartedHandOffsAreLimited) {
  ShellFixture shell;
  shell.start();
  auto& backend = shell.backend();
  // A page that loops a refused navigation: only the first few reach the opener…
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(backend.navigate("main", "https://refused.example/"));
  EXPECT_EQ(backend.opened_addresses().size(), platform::MAX_UNSTARTED_HAND_OFFS);
  // …while the user's own clicks always do.
  EXPECT_FALSE(backend.navigate("main", "https://refused.example/click", true));
  EXPECT_EQ(backend.opened_addresses().back(), "https://refused.example/click");
}

TEST(NavigationCases, HandOffLimitWindowSlides) {
  using std::chrono::seconds;
  platform::NavigationHandOffLimit limit;
  const auto at = [](auto since) { return platform::MonotonicInstant{since}; };
  struct Step {
    seconds when;
    bool gesture;
    bool admitted;
  };
  const Step steps[] = {
      {seconds(0), false, true},   {seconds(1), false, true},  {seconds(2), false, true},
      {seconds(3), false, false},                               // the fourth inside one window
      {seconds(3), true, true},                                 // the user's, not counted
      {seconds(59), false, false}, {seconds(60), false, true},  // the first has left the window
      {seconds(61), false, true},  {seconds(62), false, true}, {seconds(63), false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.when.count());
    EXPECT_EQ(limit.admit(step.gesture, at(step.when)), step.admitted);
  }
}

}  // namespace
}  // namespace tavik
