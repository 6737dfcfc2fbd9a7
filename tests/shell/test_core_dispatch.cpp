// The command dispatcher: the eleven exact names, inputs taken in order, the first failure
// answering, and the update commands started as tasks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/runtime/command_request.h"
#include "src/dispatch_command.h"
#include "src/downloads.h"
#include "src/liveness.h"
#include "tests/shell/shell_fixture.h"

namespace tavik {
namespace {

using test::ShellFixture;

// The platform's invalid-argument rejection for `key` of `command` with `arguments`.
std::string invalid_argument(std::string_view command, const nlohmann::json& arguments,
                             std::string_view key, bool integer = false) {
  // The request carries only the command and arguments, so the expected text comes from the
  // platform's own argument readers and stays correct if their wording changes.
  platform::CommandRequest request;
  request.command = std::string(command);
  request.arguments = arguments;
  // Integer mode uses the integer reader, so 2.5, "3", null and a missing key all get the integer
  // rejection text rather than the named-argument one.
  if (integer) {
    auto value = platform::read_integer_argument(request, command, key);
    return value ? "accepted" : "rejected: " + value.error().text;
  }
  auto value = platform::read_named_argument(request, command, key);
  return value ? "accepted" : "rejected: " + value.error().text;
}

// UnorderedElementsAre ignores order but fails on a missing, extra or repeated name, so the list
// must be exactly these eleven.
TEST(DispatchCommand, ServesExactlyTheElevenNames) {
  EXPECT_THAT(
      shell_command_names(),
      testing::UnorderedElementsAre("alive", "set_badge", "notify_msg", "set_server", "get_server",
                                    "clear_server", "open_preview", "open_external",
                                    "expect_download", "update_check", "update_install"));
}

TEST(DispatchCommand, AnswersAndRejections) {
  struct Case {
    const char* what;
    std::string command;
    nlohmann::json arguments;
    std::string expected;
  };
  // An expected answer of "null" means the body ran and answered nothing. Any other expected value
  // is the platform's rejection for the first key that fails.
  const Case cases[] = {
      {"a fraction",
       "set_badge",
       {{"count", 2.5}},
       invalid_argument("set_badge", {{"count", 2.5}}, "count", true)},
      {"a text",
       "set_badge",
       {{"count", "3"}},
       invalid_argument("set_badge", {{"count", "3"}}, "count", true)},
      {"null",
       "set_badge",
       {{"count", nullptr}},
       invalid_argument("set_badge", {{"count", nullptr}}, "count", true)},
      {"no key", "set_badge", nlohmann::json::object(),
       invalid_argument("set_badge", nlohmann::json::object(), "count", true)},
      {"an integer", "set_badge", {{"count", 3}}, "null"},
      {"neither key names title first", "notify_msg", nlohmann::json::object(),
       invalid_argument("notify_msg", nlohmann::json::object(), "title")},
      {"title alone names body",
       "notify_msg",
       {{"title", "t"}},
       invalid_argument("notify_msg", {{"title", "t"}}, "body")},
      {"the key in capitals",
       "set_server",
       {{"URL", "corp.example.com"}},
       invalid_argument("set_server", {{"URL", "corp.example.com"}}, "url")},
      {"extra keys are ignored", "get_server", {{"extra", 1}}, "null"},
      {"extra keys are ignored", "alive", {{"extra", 1}}, "null"},
      {"empty text is text", "open_external", {{"url", ""}}, "null"},
      {"a number is no text",
       "open_preview",
       {{"url", 5}},
       invalid_argument("open_preview", {{"url", 5}}, "url")},
      {"a name is text",
       "expect_download",
       {{"name", 7}},
       invalid_argument("expect_download", {{"name", 7}}, "name")},
  };
  // One started shell serves every case in turn, so a case that wrongly changed state would show
  // up in the checks after the loop.
  ShellFixture shell;
  shell.start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.command);
    EXPECT_EQ(ShellFixture::answer_text(*shell.call(c.command, c.arguments)), c.expected);
  }
  // The rejected set_server touched nothing.
  EXPECT_FALSE(std::filesystem::exists(shell.server_file()));
  EXPECT_EQ(shell.server(), "");
  EXPECT_TRUE(shell.backend().window("main")->loads.empty());
}

// Names that are not exactly one of the eleven never reach a body. (Pages meet the grant check
// first, which grants no such name; the dispatcher declines them all the same.)
TEST(DispatchCommand, DeclinesEveryOtherName) {
  ShellFixture shell;
  shell.start();
  // The list covers a change of case, a space on either side, one letter too many or too few, the
  // empty name, a platform-style name, and "get_server" followed by a NUL. That last name is 11
  // characters because of the explicit length.
  const std::string names[] = {
      "Alive",    "alive ", " alive",       "set_badges",
      "set_badg", "",       "core:default", std::string("get_server\0", 11)};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::optional<platform::CommandAnswer> answer;
    platform::CommandRequest request;
    request.command = name;
    request.arguments = nlohmann::json::object();
    request.app = shell.app();
    request.window_label = "main";
    request.responder = platform::CommandResponder(
        name, [&answer](platform::CommandAnswer given) { answer = std::move(given); });
    // For a name it does not serve, dispatch_command returns false and answers through the
    // responder.
    EXPECT_FALSE(dispatch_command(std::move(request)));
    // The answer is only checked after the queued UI tasks have run.
    shell.backend().run_ui_tasks();
    ASSERT_TRUE(answer);
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error().text, platform::not_found_text(name));
    // The same name sent through the fixture's full call path must also come back rejected.
    EXPECT_THAT(ShellFixture::answer_text(*shell.call(name)), testing::StartsWith("rejected: "));
  }
  // "Alive", "alive " and " alive" must not have reached the alive body, so Liveness still reports
  // that it was never answered.
  EXPECT_FALSE(platform::copy_shared_value(
      platform::find_shared_state<Liveness>(shell.app())->answered_once));
}

TEST(DispatchCommand, BodiesGetTheirSharedStates) {
  ShellFixture shell;
  shell.start();
  // The non-ASCII name checks that expect_download stores the announced name as given.
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("expect_download", {{"name", "보고서.pdf"}})),
            "null");
  const auto pending = platform::find_shared_state<PendingDownload>(shell.app());
  EXPECT_EQ(platform::copy_shared_value(pending->announced_name), "보고서.pdf");
  // Calling alive is what sets answered_once; after start-up it is false.
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("alive")), "null");
  const auto liveness = platform::find_shared_state<Liveness>(shell.app());
  EXPECT_TRUE(platform::copy_shared_value(liveness->answered_once));
}

// Both update_check calls are sent before any UI task runs, so both are pending together.
TEST(DispatchCommand, EachUpdateCallIsAnsweredByItsOwnTask) {
  ShellFixture shell;
  shell.start();
  auto first = shell.backend().send_page_command("main", "update_check", nlohmann::json::object(),
                                                 test::LOCAL_CALLER);
  auto second = shell.backend().send_page_command("main", "update_check", nlohmann::json::object(),
                                                  test::LOCAL_CALLER);
  // The loop waits until both calls hold an answer. A count of 1 for each then shows that no task
  // answered the other call, or its own call twice.
  ASSERT_TRUE(shell.backend().run_ui_tasks_until(
      [&] { return first->answer.has_value() && second->answer.has_value(); }));
  EXPECT_EQ(first->answers, 1);
  EXPECT_EQ(second->answers, 1);
}

// Without the shared states registered, the state-not-registered rejection answers; the body
// never runs.
TEST(DispatchCommand, MissingStateIsRejected) {
  // Only the command handler is installed; the shell setup that registers the shared states never
  // runs.
  auto backend = std::make_shared<platform::testing::MemoryBackend>();
  platform::AppBuilder builder = platform::create_app_builder(backend);
  platform::install_command_handler(builder, dispatch_command);
  auto app = build_application(std::move(builder), build_app_descriptor(embedded_asset_table()));
  // The state-not-registered rejection is expected instead of alive's answer, and its text must
  // name the missing Liveness type.
  auto call =
      backend->send_page_command("main", "alive", nlohmann::json::object(), test::LOCAL_CALLER);
  ASSERT_TRUE(call->answer);
  ASSERT_FALSE(*call->answer);
  EXPECT_THAT(call->answer->error().text, testing::HasSubstr("Liveness"));
}

}  // namespace
}  // namespace tavik
