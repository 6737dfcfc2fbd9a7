// The platform modules on the in-memory backend.
#include <unistd.h>

#include <cstdlib>

#include "platform/modules/dialogs/dialogs.h"
#include "platform/modules/notifications/notifications.h"
#include "platform/modules/opener/opener.h"
#include "platform/modules/single_instance/single_instance.h"
#include "platform/modules/window_state/window_state.h"
#include "platform/runtime/files.h"
#include "runtime_fixture.h"

namespace platform::testing {
namespace {

TEST(Notifications, PostingNeverWaitsForTheDesktop) {
  RuntimeApp runtime;
  attach_shell_module(runtime.builder, enable_desktop_notices());
  runtime.assemble();
  // While notices are held, the backend keeps them back and delivers none, like a notification
  // daemon that never replies.
  runtime.backend->hold_notices(true);  // a notification daemon that does not answer
  auto notice =
      prepare_desktop_notice(runtime.app, "내려받기 완료", "a.pdf — 다운로드 폴더에 저장했어요");
  ASSERT_TRUE(notice.ok());
  // Posting returns ok while the notice is still held, so the caller never waits for the desktop.
  EXPECT_TRUE(post_desktop_notice(std::move(notice).value()).ok());  // returns while held
  ASSERT_TRUE(post_desktop_notice(*prepare_desktop_notice(runtime.app, "second", "")).ok());
  // Both posts returned, yet nothing has been delivered while the hold lasts.
  EXPECT_TRUE(runtime.backend->notices().empty());
  runtime.backend->hold_notices(false);
  // After the hold is released, both notices arrive in the order they were posted.
  ASSERT_TRUE(runtime.backend->wait_for_notices(2));
  EXPECT_EQ(runtime.backend->notices()[0].title, "내려받기 완료");
  EXPECT_EQ(runtime.backend->notices()[1].title, "second");
}

// Without enable_desktop_notices attached, preparing a notice fails with an error and the process
// goes on.
TEST(Notifications, NeedTheModule) {
  RuntimeApp runtime;
  runtime.assemble();
  EXPECT_FALSE(prepare_desktop_notice(runtime.app, "t", "b").ok());
}

TEST(Opener, HandsAddressesToTheSystem) {
  RuntimeApp runtime;
  attach_shell_module(runtime.builder, enable_system_opener());
  runtime.assemble();
  // The address is handed over exactly as given and recorded in the backend's opened list.
  ASSERT_TRUE(hand_to_system_handler(runtime.app, "https://a.example/x").ok());
  EXPECT_EQ(runtime.backend->opened_addresses(), std::vector<std::string>{"https://a.example/x"});
}

// Unlike notifications, using the opener without its module ends the process with code 101 and a
// message that names the opener.
TEST(OpenerDeath, MissingModuleIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RuntimeApp runtime;
        runtime.assemble();
        (void)hand_to_system_handler(runtime.app, "https://a.example");
      },
      ::testing::ExitedWithCode(101), "opener");
}

TEST(SingleInstance, LaterStartsReachTheRunningInstance) {
  RuntimeApp runtime;
  std::vector<std::string> received;
  attach_shell_module(
      runtime.builder,
      claim_single_instance([&](const AppHandle&, std::vector<std::string> args, std::string cwd) {
        received = args;
        received.push_back(cwd);
      }));
  TestDescriptorOptions options;
  options.app_identifier = "app.single.test";
  runtime.assemble(options);
  // The instance is claimed under the descriptor's app identifier.
  EXPECT_EQ(runtime.backend->claimed_instances(), std::vector<std::string>{"app.single.test"});
  // The claim comes before the backend starts its toolkit, so a later start never pays for it.
  EXPECT_EQ(runtime.backend->startup_calls(), (std::vector<std::string>{"claim", "attach"}));
  // A second start with these arguments and this working directory is passed to the running
  // instance's callback.
  runtime.backend->start_second_instance({"--flag", "https://x.example"}, "/home/u");
  EXPECT_EQ(received, (std::vector<std::string>{"--flag", "https://x.example", "/home/u"}));
}

// When the backend reports that this start was handed over, assembly itself exits with code 0, so
// the startup hook never runs. If assemble did return, std::exit would give 7 or 8 and the test
// would fail.
TEST(SingleInstanceDeath, ALaterStartEndsWithExitCodeZeroWhileAssembling) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RuntimeApp runtime;
        runtime.backend->set_instance_role(InstanceRole::handed_over);
        int hook_runs = 0;
        install_startup_hook(runtime.builder, [&](const AppHandle&) -> Result<void> {
          ++hook_runs;
          return {};
        });
        attach_shell_module(runtime.builder, claim_single_instance(nullptr));
        runtime.assemble();
        std::exit(hook_runs == 0 ? 7 : 8);  // not reached
      },
      ::testing::ExitedWithCode(0), "");
}

// Uses a temporary directory as the user-data folder, so the placement file lasts across two runs
// in one test.
class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/runtime-state-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    data_home = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(data_home); }

  // One run of the program: assemble, open the windows, let the test act, end the loop.
  void run(const std::function<void(RuntimeApp&)>& body) {
    // Each run builds a new RuntimeApp over the same data folder, so only the file carries state
    // from one run to the next. The run ends with drive_event_loop.
    RuntimeApp runtime;
    runtime.backend->set_known_folder(KnownFolder::user_data, data_home);
    attach_shell_module(runtime.builder, persist_window_placement());
    runtime.assemble();
    body(runtime);
    (void)drive_event_loop(runtime.app);
  }
  std::filesystem::path data_home;
};

TEST_F(WindowStateTest, PlacementOfEveryWindowComesBackInTheNextRun) {
  // Placements are compared as whole values, so every field has to survive the round trip through
  // the file.
  const WindowPlacement main_state{10, 20, 1200, 800, false, true, true, false};
  const WindowPlacement preview_state{-5, 40, 900, 700, true, true, false, true};
  run([&](RuntimeApp& runtime) {
    runtime.open_window("main");
    runtime.open_window("preview");
    runtime.backend->set_window_placement("main", main_state);
    runtime.backend->set_window_placement("preview", preview_state);
    // The preview is saved when it closes, before the loop ends. Main is still open when the run
    // ends.
    runtime.backend->close_window("preview");  // saved when it closes
  });
  // The file lives at data folder / app identifier / .window-state.json. "app.runtime.test" is the
  // identifier the fixture's descriptor uses here.
  const auto file = data_home / "app.runtime.test" / ".window-state.json";
  ASSERT_TRUE(path_exists(file));
  run([&](RuntimeApp& runtime) {
    runtime.open_window("main");
    runtime.open_window("preview");
    EXPECT_EQ(runtime.backend->window("main")->placement, main_state);
    EXPECT_EQ(runtime.backend->window("preview")->placement, preview_state);
  });
}

// A file that is not valid JSON applies no placement to the main window. The checks after the run
// show that the file has been replaced with valid content that holds main.
TEST_F(WindowStateTest, UnreadableFileIsIgnored) {
  ASSERT_TRUE(make_directories(data_home / "app.runtime.test").ok());
  ASSERT_TRUE(write_text_file(data_home / "app.runtime.test" / ".window-state.json", "{nope").ok());
  run([&](RuntimeApp& runtime) {
    runtime.open_window("main");
    EXPECT_TRUE(runtime.backend->window("main")->applied_placements.empty());
  });
  auto parsed =
      parse_window_state(*read_text_file(data_home / "app.runtime.test" / ".window-state.json"));
  ASSERT_TRUE(parsed.ok());  // rewritten whole at the end of the run
  EXPECT_TRUE(parsed->contains("main"));
}

// A window's entry is taken only when its four numbers fit their fields; one that does not leaves
// that window as it is created, and never wraps to a number it did not hold.
TEST(WindowStateFile, NumbersOutsideTheirRangeAreRefused) {
  // x and y must fit a signed 32-bit range (-2147483648 to 2147483647), and width and height an
  // unsigned 32-bit range (0 to 4294967295). 2147483648 is one past the signed maximum,
  // -2147483649 one below the minimum, and 4294967296 one past the unsigned maximum. Negative
  // widths, fractions and a missing height are refused too. The outer document still parses; only
  // the entry is dropped.
  struct Case {
    const char* entry;
    bool taken;
  };
  const Case cases[] = {
      {R"({"x":-5,"y":7,"width":800,"height":600})", true},
      {R"({"x":-2147483648,"y":2147483647,"width":4294967295,"height":0})", true},
      {R"({"x":18446744073709551615,"y":0,"width":800,"height":600})", false},
      {R"({"x":2147483648,"y":0,"width":800,"height":600})", false},
      {R"({"x":0,"y":-2147483649,"width":800,"height":600})", false},
      {R"({"x":0,"y":0,"width":-1,"height":600})", false},
      {R"({"x":0,"y":0,"width":4294967296,"height":600})", false},
      {R"({"x":0,"y":0,"width":800.5,"height":600})", false},
      {R"({"x":0,"y":0,"width":800})", false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_window_state(std::string(R"({"main":)") + c.entry + "}");
    ASSERT_TRUE(parsed.ok()) << c.entry;
    EXPECT_EQ(parsed->contains("main"), c.taken) << c.entry;
  }
  auto parsed = parse_window_state(R"({"main":{"x":-5,"y":7,"width":800,"height":600}})");
  // An accepted entry keeps a negative x as the signed -5, and its width as the unsigned 800.
  EXPECT_EQ(parsed->at("main").x, -5);
  EXPECT_EQ(parsed->at("main").width, 800u);
}

// replace_page_dialogs registers under the name "dialog". is_module_attached reports only modules
// that were attached, so "opener" is absent.
TEST(Dialogs, ModuleRegistersUnderItsName) {
  RuntimeApp runtime;
  attach_shell_module(runtime.builder, replace_page_dialogs());
  runtime.assemble();
  EXPECT_TRUE(is_module_attached(runtime.app, "dialog"));
  EXPECT_FALSE(is_module_attached(runtime.app, "opener"));
}

}  // namespace
}  // namespace platform::testing
