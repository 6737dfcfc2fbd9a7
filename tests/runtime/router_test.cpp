// Every page command passes the grant check before any handler; then it reaches the application's
// handler or the platform's own, and the page hears exactly one answer.
#include <gmock/gmock.h>

#include <stdexcept>
#include <thread>

#include "platform/runtime/command_request.h"
#include "platform/runtime/marshal.h"
#include "platform/runtime/page_input.h"
#include "runtime_fixture.h"

namespace platform::testing {
namespace {

// The address the tests use for the application's own local page.
constexpr const char* LOCAL = TEST_LOCAL_PAGE;

// Sets up a platform command served by the backend, an application handler that acts by command
// name, a grant list, one granted remote origin and two windows.
class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend serves window:start_dragging itself. Comparing served_platform with seen shows
    // that such a command never reaches the application handler.
    runtime.backend->serve_platform_command("window:start_dragging", [this](CommandRequest r) {
      served_platform.push_back(r.command);
      answer_command(r, nlohmann::json());
    });
    // The handler returns true when it took a request and false when it declined it. Names it does
    // not serve go to decline_unknown_command, which answers the page with not found.
    install_command_handler(runtime.builder, [this](CommandRequest request) {
      seen.push_back(request.command);
      if (request.command == "echo") {
        answer_command(request, request.arguments);
        return true;
      }
      if (request.command == "twice") {
        // answer_command reports whether this answer was the one delivered. The two fields start
        // with the opposite of what the test expects, so both must be changed by these calls.
        first_answer = answer_command(request, nlohmann::json("first"));
        second_answer = answer_command(request, nlohmann::json("second"));
        return true;
      }
      // The request is dropped without an answer, and the router still settles the page with a
      // dropped error.
      if (request.command == "forget") return true;  // drops the request unanswered
      if (request.command == "throw") throw std::runtime_error("handler broke");
      if (request.command == "throw_later") {
        const AppHandle app = caller_app_handle(request);
        // The task body throws on a task worker. The page must still get a failure answer, and the
        // worker must keep serving.
        start_command_task(app, [request = std::move(request)]() mutable {
          // Holds the request as a task body does while it works.
          if (!request.command.empty()) throw std::runtime_error("task broke");
        });
        return true;
      }
      if (request.command == "later") {
        const AppHandle app = caller_app_handle(request);  // before the request moves away
        start_command_task(app, [request = std::move(request)]() mutable {
          answer_command(request, nlohmann::json(42));
        });
        return true;
      }
      decline_unknown_command(std::move(request));
      return false;
    });
    TestDescriptorOptions options;
    // notification:notify is not in this list. "unknown_here" is granted but no handler serves it,
    // and window:toggle_maximize is granted but nobody serves it.
    options.granted_commands = {"echo",
                                "twice",
                                "forget",
                                "later",
                                "throw",
                                "throw_later",
                                "unknown_here",
                                "window:start_dragging",
                                "window:toggle_maximize"};
    options.remote_origins = {"https://granted.example"};
    runtime.assemble(options);
    // As the first test shows, "other" has no grant, so it serves as the window without one.
    runtime.open_window("main");
    runtime.open_window("other");
  }

  RuntimeApp runtime;
  std::vector<std::string> seen;
  std::vector<std::string> served_platform;
  bool first_answer = false;
  bool second_answer = true;
};

TEST_F(RouterTest, GrantCheckDecidesBeforeAnyHandler) {
  struct Case {
    const char* window;
    const char* command;
    const char* caller;
    const char* expected_rejection;  // "" when resolved
    const char* comment;
    // The kind is checked only for rejected cases, so resolved cases leave the default.
    ErrorKind kind = ErrorKind::failed;  // of the rejection
  };
  // "Echo" differs from "echo" byte for byte, so no grant or table names it and it is not found
  // rather than not allowed. http with the granted host is refused because the origin includes the
  // scheme. A granted command that the handler declines is not found, and a granted platform
  // command that nothing serves is not available.
  const Case cases[] = {
      {"main", "echo", LOCAL, "", "local page in a granted window"},
      {"main", "echo", "https://granted.example/app?x=1", "", "granted remote origin, any path"},
      {"other", "echo", LOCAL, "The command \"echo\" is not allowed for this page.",
       "window without a grant", ErrorKind::not_allowed},
      {"main", "echo", "https://evil.example", "The command \"echo\" is not allowed for this page.",
       "origin without a grant", ErrorKind::not_allowed},
      {"main", "echo", "http://granted.example",
       "The command \"echo\" is not allowed for this page.", "same host, other scheme",
       ErrorKind::not_allowed},
      {"main", "Echo", LOCAL, "The command \"Echo\" was not found.",
       "key compared byte for byte: no grant or table names it", ErrorKind::not_found},
      {"main", "echo", "", "The command \"echo\" is not allowed for this page.",
       "no caller address", ErrorKind::not_allowed},
      {"main", "notification:notify", LOCAL,
       "The command \"notification:notify\" is not allowed for this page.",
       "module commands are granted to no page", ErrorKind::not_allowed},
      {"main", "unknown_here", LOCAL, "The command \"unknown_here\" was not found.",
       "granted, but the handler does not serve it", ErrorKind::not_found},
      {"main", "window:toggle_maximize", LOCAL,
       "The command \"window:toggle_maximize\" is not available on this platform.",
       "granted platform command nobody serves", ErrorKind::not_available},
      {"main", "window:start_dragging", LOCAL, "", "platform command served by the backend"},
  };
  for (const Case& c : cases) {
    // Every case sends the same arguments {"a":1}, and its answer has arrived by the time the call
    // returns.
    auto call = runtime.backend->send_page_command(c.window, c.command, {{"a", 1}}, c.caller);
    EXPECT_EQ(rejection(*call), c.expected_rejection) << c.comment;
    // Only a rejected case carries an error kind to check.
    if (*c.expected_rejection != '\0') {
      EXPECT_EQ(call->answer->error().kind, c.kind) << c.comment;
    }
    // Every case, admitted or refused, gets exactly one answer.
    EXPECT_EQ(call->answers, 1) << c.comment;
  }
  // Only admitted application commands reached the handler; platform commands never do.
  EXPECT_EQ(seen, (std::vector<std::string>{"echo", "echo", "unknown_here"}));
  EXPECT_EQ(served_platform, std::vector<std::string>{"window:start_dragging"});
}

TEST_F(RouterTest, ArgumentsArriveAsSent) {
  // JSON arguments arrive unchanged, and "echo" sends them straight back.
  auto call = runtime.backend->send_page_command("main", "echo", {{"url", "x"}, {"n", 2}}, LOCAL);
  ASSERT_TRUE(call->answer && call->answer->ok());
  EXPECT_EQ(call->answer->value(), (nlohmann::json{{"url", "x"}, {"n", 2}}));

  // A raw PageCommand carries the body as text. Text that does not parse is refused with a message
  // that names the command, and the handler never sees it.
  PageCommand raw;
  raw.command = "echo";
  raw.body = "{not json";
  raw.window_label = raw.webview_label = "main";
  raw.caller_address = LOCAL;
  raw.local_page = true;
  auto bad = runtime.backend->send_page_command_raw(std::move(raw));
  EXPECT_EQ(rejection(*bad), "The arguments of command \"echo\" are not valid JSON.");
}

// Bodies are bounded before anything is built from them, on every channel.
TEST_F(RouterTest, BodiesAreBoundedBeforeTheyAreUsed) {
  struct Case {
    std::string command;
    std::string body;
    const char* expected_rejection;  // "" when echoed
    const char* comment;
  };
  // deep nests 100000 levels, far past the 64-level cap. within nests exactly 64 levels, which is
  // the most that passes.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string within = std::string(64, '[') + std::string(64, ']');
  const Case cases[] = {
      {"echo", R"({"items":)" + deep + "}",
       "The arguments of command \"echo\" nest deeper than 64 levels.", "deep nesting refused"},
      {"echo", within, "", "nesting at the cap passes"},
      {"echo", R"({"a":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})",
       "", "brackets inside a text do not count"},
      {"echo", std::string(R"({"a":"x)") + '\0' + R"("})",
       "The arguments of command \"echo\" contain a NUL character.", "raw NUL in the body"},
      {"echo", R"({"a":"x\u0000y"})", "", "an escaped NUL inside a text is valid"},
      {"echo", R"({"a":")" + std::string(MAX_COMMAND_BODY_BYTES, 'x') + R"("})",
       "The arguments of command \"echo\" are larger than 16 MiB.", "over the size cap"},
      {std::string("echo") + '\0' + "junk", "{}", "The command \"echo\\u0000junk\" was not found.",
       "raw NUL in the command name: no prefix of it runs"},
  };
  for (const Case& c : cases) {
    PageCommand raw;
    raw.command = c.command;
    raw.body = c.body;
    raw.window_label = raw.webview_label = "main";
    raw.caller_address = LOCAL;
    raw.local_page = true;
    auto call = runtime.backend->send_page_command_raw(std::move(raw));
    EXPECT_EQ(rejection(*call), c.expected_rejection) << c.comment;
    // Even a refused body gets exactly one answer.
    EXPECT_EQ(call->answers, 1) << c.comment;
  }
}

// The body is read only for an admitted caller; a refused one is answered without reading it.
// The local origin is local only when the backend attests that it served the caller itself.
TEST_F(RouterTest, BodyIsReadOnlyAfterTheGrantCheck) {
  struct Case {
    const char* caller;
    bool local_page;
    bool admitted;
    const char* comment;
  };
  const Case cases[] = {
      {LOCAL, true, true, "the backend's own local page"},
      {LOCAL, false, false, "the local origin from the network is a remote caller"},
      {"https://granted.example", false, true, "a granted remote origin"},
      {"https://evil.example", false, false, "an origin without a grant"},
  };
  for (const Case& c : cases) {
    int reads = 0;
    PageCommand raw;
    raw.command = "echo";
    raw.window_label = raw.webview_label = "main";
    raw.caller_address = c.caller;
    raw.local_page = c.local_page;
    // read_body takes the place of a body field. The router calls it to fetch the text, and the
    // counter shows whether the body was read at all.
    raw.read_body = [&reads](PageCommand::BodyDone done) {
      ++reads;
      done(R"({"read":true})", BodyFault::none);
    };
    auto call = runtime.backend->send_page_command_raw(std::move(raw));
    // An admitted caller's body is read once. A refused caller's body is never read.
    EXPECT_EQ(reads, c.admitted ? 1 : 0) << c.comment;
    EXPECT_EQ(call->answers, 1) << c.comment;
    if (c.admitted) {
      ASSERT_TRUE(call->answer && call->answer->ok()) << c.comment;
      EXPECT_EQ(call->answer->value(), (nlohmann::json{{"read", true}})) << c.comment;
    } else {
      EXPECT_EQ(rejection(*call), "The command \"echo\" is not allowed for this page.")
          << c.comment;
    }
  }
  // A reader that stopped at the cap refuses the command with the size text.
  PageCommand large;
  large.command = "echo";
  large.window_label = large.webview_label = "main";
  large.caller_address = LOCAL;
  large.local_page = true;
  // The reader reports too_large and no content, and the router turns that into the size refusal.
  large.read_body = [](PageCommand::BodyDone done) { done({}, BodyFault::too_large); };
  auto refused = runtime.backend->send_page_command_raw(std::move(large));
  EXPECT_EQ(rejection(*refused), "The arguments of command \"echo\" are larger than 16 MiB.");
}

TEST_F(RouterTest, PageHearsExactlyOneAnswer) {
  // Only the first answer reaches the page, and the second one is dropped.
  auto twice = runtime.backend->send_page_command("main", "twice", {}, LOCAL);
  EXPECT_EQ(twice->answers, 1);
  EXPECT_EQ(twice->answer->value(), "first");
  EXPECT_TRUE(first_answer);
  EXPECT_FALSE(second_answer);

  // A request dropped without an answer still settles the page's promise.
  auto forgotten = runtime.backend->send_page_command("main", "forget", {}, LOCAL);
  EXPECT_EQ(forgotten->answers, 1);
  EXPECT_EQ(rejection(*forgotten), "The command \"forget\" ended without an answer.");
  // The forgotten request is answered with the dropped kind, which is separate from failed.
  EXPECT_EQ(forgotten->answer->error().kind, ErrorKind::dropped);
}

// A handler or task that throws answers its page with a failure, and both the UI thread and the
// task workers go on serving.
TEST_F(RouterTest, ThrowingHandlerOrTaskAnswersAndServingGoesOn) {
  // Synchronous and task failures alternate, so each kind is shown to leave the other still
  // working. run_ui_tasks_until pumps UI tasks until the answer is there, and the ASSERT requires
  // it to succeed.
  for (const char* command : {"throw", "throw_later", "throw_later", "throw"}) {
    auto call = runtime.backend->send_page_command("main", command, {}, LOCAL);
    ASSERT_TRUE(runtime.backend->run_ui_tasks_until([&] { return call->answer.has_value(); }))
        << command;
    EXPECT_EQ(rejection(*call), "The command \"" + std::string(command) + "\" failed.");
    EXPECT_EQ(call->answer->error().kind, ErrorKind::failed) << command;
    EXPECT_EQ(call->answers, 1) << command;
  }
  // After four failures a synchronous echo still answers, and a task still answers 42.
  auto echo = runtime.backend->send_page_command("main", "echo", {{"a", 1}}, LOCAL);
  EXPECT_EQ(echo->answer->value(), (nlohmann::json{{"a", 1}}));
  auto later = runtime.backend->send_page_command("main", "later", {}, LOCAL);
  ASSERT_TRUE(runtime.backend->run_ui_tasks_until([&] { return later->answer.has_value(); }));
  EXPECT_EQ(later->answer->value(), 42);
}

TEST_F(RouterTest, TaskAnswersReachThePageOnTheUiThread) {
  // deliver_page_command is given the command directly, so the test supplies its own reply
  // callback and records which thread runs it.
  std::thread::id reply_thread;
  PageCommand command;
  command.command = "later";
  command.window_label = command.webview_label = "main";
  command.caller_address = LOCAL;
  command.local_page = true;
  auto call = std::make_shared<PageCall>();
  command.reply = [&, call](Result<nlohmann::json> answer) {
    reply_thread = std::this_thread::get_id();
    ++call->answers;
    call->answer = std::move(answer);
  };
  runtime.backend->context().deliver_page_command(std::move(command));
  ASSERT_TRUE(runtime.backend->run_ui_tasks_until([&] { return call->answer.has_value(); }));
  EXPECT_EQ(call->answer->value(), 42);
  // The task answers from a worker, but the reply runs on the test thread, which is the one
  // pumping UI tasks.
  EXPECT_EQ(reply_thread, std::this_thread::get_id());
}

TEST_F(RouterTest, RunTimeGrantAdmitsAnotherOrigin) {
  // Before the grant is added, a command from this origin is refused.
  auto before = runtime.backend->send_page_command("main", "echo", {}, "https://corp.example:8443");
  EXPECT_NE(rejection(*before), "");
  // The document names the windows, the remote URLs and the permissions to grant. The port 8443 is
  // part of each URL, so the same host on the default https port stays refused afterwards.
  const char* document =
      R"({"identifier":"custom-server-corp-example","windows":["main","preview"],)"
      R"("remote":{"urls":["https://corp.example:8443/*","https://corp.example:8443"]},)"
      R"("permissions":["allow-echo"]})";
  ASSERT_TRUE(grant_commands_to_origin(runtime.app, document).ok());
  auto after =
      runtime.backend->send_page_command("main", "echo", {}, "https://corp.example:8443/app");
  EXPECT_EQ(rejection(*after), "");
  auto other_port = runtime.backend->send_page_command("main", "echo", {}, "https://corp.example");
  EXPECT_NE(rejection(*other_port), "");
}

// A permission no table holds is refused with a clear error, and nothing is granted: a command
// the document's other permission allows stays refused.
TEST_F(RouterTest, UnknownPermissionInRunTimeGrantAddsNothing) {
  // One of the two permissions is unknown, so the whole grant fails. Even "allow-echo" does not
  // take effect.
  const auto added = grant_commands_to_origin(
      runtime.app,
      R"({"identifier":"x","windows":["main"],"remote":{"urls":["https://corp.example"]},)"
      R"("permissions":["allow-echo","allow-nothing-such"]})");
  ASSERT_FALSE(added.ok());
  // The error text names the unknown permission.
  EXPECT_THAT(added.error().text, ::testing::HasSubstr("allow-nothing-such"));
  auto call = runtime.backend->send_page_command("main", "echo", {}, "https://corp.example");
  EXPECT_NE(rejection(*call), "");
}

}  // namespace
}  // namespace platform::testing
