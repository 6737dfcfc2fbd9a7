// Which page may call which command: the compiled-in grants and the company-server grants.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "grants_fixture.h"
#include "platform/grants/platform_tables.h"

namespace {

using grants_test::address;

// One expected decision: a label for the failure message, the command key, the window and web view
// labels, the caller's address text, and whether the caller is admitted.
struct Case {
  const char* what;
  std::string_view command;
  const char* window;
  const char* webview;
  const char* caller;
  bool admitted;
};

// enforce_command_grant takes the web view label before the window label, the reverse of the Case
// fields. Every admitted decision must carry at least one matching entry, and every refusal none.
void check(const platform::LiveGrants& grants, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const auto decision =
        grants.enforce_command_grant(c.command, c.webview, c.window, address(c.caller));
    // The message names the case, command, caller and window so a failing row can be found among
    // the many.
    EXPECT_EQ(decision.admitted, c.admitted)
        << c.what << ": " << c.command << " from " << c.caller << " in " << c.window;
    EXPECT_EQ(decision.entries.empty(), !c.admitted) << c.what;
  }
}

// Drag and toggle-maximize are core window commands, and the compiled grants give them to the
// pages as well.
constexpr auto DRAG = platform::WINDOW_START_DRAGGING_COMMAND;
constexpr auto MAXIMIZE = platform::WINDOW_TOGGLE_MAXIMIZE_COMMAND;

// The compiled grants admit three kinds of caller, and only in windows labelled exactly main or
// preview. They are the local page, the cloud hosts over https on the default port, and the
// loopback server on its one port. Scheme, host and port must all match, while path, query,
// fragment, user info and host case do not matter, and the web view label is not checked.
TEST(GrantCheck, CompiledInGrants) {
  const auto grants = grants_test::compiled_live_grants();
  check(
      *grants,
      {
          // The bootstrap page runs as a local page in either window.
          {"local page", "get_server", "main", "main", "http://tavik.localhost/index.html", true},
          {"local page", "set_server", "main", "main", "http://tavik.localhost/index.html", true},
          {"local page", "clear_server", "main", "main",
           "http://tavik.localhost/index.html?server=1", true},
          {"local page", "get_server", "preview", "preview", "http://tavik.localhost/", true},
          {"local, default port written", "alive", "main", "main", "http://tavik.localhost:80/x",
           true},
          {"drag strip", DRAG, "main", "main", "http://tavik.localhost/index.html", true},
          {"drag strip", MAXIMIZE, "main", "main", "http://tavik.localhost/index.html", true},
          // The local host name on another port or over https is a remote caller no entry admits.
          {"local host, other port", "get_server", "main", "main",
           "http://tavik.localhost:8080/index.html", false},
          {"local host over https", "get_server", "main", "main",
           "https://tavik.localhost/index.html", false},
          // The cloud hosts over https at any path, query and fragment; port 443 written or not.
          {"cloud", "update_check", "preview", "preview", "https://tavik.app/some/path?q=1#frag",
           true},
          {"cloud www", "open_preview", "main", "main", "https://www.tavik.app/", true},
          {"cloud", DRAG, "main", "main", "https://tavik.app/app", true},
          {"cloud upper case", "set_badge", "main", "main", "https://TAVIK.APP/app", true},
          {"cloud :443", "set_badge", "main", "main", "https://tavik.app:443/app", true},
          {"cloud www :443", "alive", "main", "main", "https://WWW.tavik.app:443", true},
          {"cloud with user", "alive", "main", "main", "https://user:pw@tavik.app/app", true},
          {"cloud over http", "set_badge", "main", "main", "http://tavik.app/app", false},
          {"cloud :8443", "set_badge", "main", "main", "https://tavik.app:8443/app", false},
          {"cloud www over http", "alive", "main", "main", "http://www.tavik.app/", false},
          {"other sub-domain", "alive", "main", "main", "https://cdn.tavik.app/", false},
          {"other sub-domain", "alive", "main", "main", "https://evil.tavik.app/app", false},
          {"look-alike", "alive", "main", "main", "https://tavik.app.evil.example/app", false},
          {"look-alike", "alive", "main", "main", "https://xtavik.app/app", false},
          // The loopback development server on exactly that origin.
          {"loopback", "get_server", "main", "main", "http://127.0.0.1:8899/any/path?x", true},
          {"loopback by name", "get_server", "main", "main", "http://localhost:8899/", false},
          {"loopback, other port", "get_server", "main", "main", "http://127.0.0.1:8898/", false},
          {"loopback, default port", "get_server", "main", "main", "http://127.0.0.1/", false},
          {"loopback over https", "get_server", "main", "main", "https://127.0.0.1:8899/", false},
          // A development address outside the grants.
          {"dev address", "get_server", "main", "main", "http://192.168.0.10:3000/", false},
          {"dev address", DRAG, "main", "main", "http://localhost:5173/", false},
          // Only windows "main" and "preview", spelled exactly.
          {"window Main", "get_server", "Main", "Main", "http://tavik.localhost/index.html", false},
          {"window main2", "get_server", "main2", "main2", "http://tavik.localhost/index.html",
           false},
          {"window mainx", "get_server", "mainx", "mainx", "https://tavik.app/app", false},
          {"window PREVIEW", "get_server", "PREVIEW", "PREVIEW", "https://tavik.app/app", false},
          {"window settings", "get_server", "settings", "settings", "http://127.0.0.1:8899/",
           false},
          {"web view label is free", "get_server", "main", "side", "https://tavik.app/app", true},
          // Module commands and core commands outside the grant, from every page.
          {"dialog", "dialog:open", "main", "main", "http://tavik.localhost/index.html", false},
          {"dialog", "dialog:message", "main", "main", "https://tavik.app/app", false},
          {"notification", "notification:notify", "main", "main", "https://tavik.app/app", false},
          {"opener", "opener:open_url", "main", "main", "http://tavik.localhost/index.html", false},
          {"updater", "updater:check", "preview", "preview", "https://www.tavik.app/", false},
          {"window-state", "window-state:save", "main", "main", "http://127.0.0.1:8899/", false},
          {"window not in default", "window:close", "main", "main", "https://tavik.app/app", false},
          {"webview not in default", "webview:create", "main", "main", "http://tavik.localhost/",
           false},
          {"app not in default", "app:exit", "main", "main", "https://tavik.app/app", false},
          // Keys are compared byte for byte.
          {"wrong case", "Get_server", "main", "main", "http://tavik.localhost/index.html", false},
          {"trailing space", "get_server ", "main", "main", "http://tavik.localhost/index.html",
           false},
          {"dashed name", "get-server", "main", "main", "http://tavik.localhost/index.html", false},
          {"empty key", "", "main", "main", "http://tavik.localhost/index.html", false},
      });
}

// A decision lists only the entries that admitted the caller. The local page matches just the
// local-origin entry, and a cloud page just the pattern written for the bare cloud origin.
TEST(GrantCheck, LocalPageIsAdmittedByTheLocalEntry) {
  const auto grants = grants_test::compiled_live_grants();
  const auto local = grants->enforce_command_grant("get_server", "main", "main",
                                                   address(grants_test::LOCAL_PAGE_URL));
  ASSERT_EQ(local.entries.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<platform::LocalOrigin>(local.entries[0]->origin_rule));
  const auto cloud =
      grants->enforce_command_grant("get_server", "main", "main", address("https://tavik.app/"));
  // Exactly one entry is expected, so the www pattern must not also match the bare host.
  ASSERT_EQ(cloud.entries.size(), 1u);
  EXPECT_EQ(std::get<platform::AddressPattern>(cloud.entries[0]->origin_rule).source(),
            "https://tavik.app");
}

// Origins granted at run time admit only their exact scheme, host and port, and only in the
// windows the server grant covers. The compiled entries stay in force alongside them.
TEST(GrantCheck, CompanyServersAreAdmittedOnceGrantedAndStayGranted) {
  const auto grants = grants_test::compiled_live_grants();
  const char* first = "https://chat.corp.example:8443/app";
  // An http origin on an IP address with no port, granted only after the first checks below.
  const char* second = "http://10.20.30.40/app";
  check(*grants, {
                     {"before its grant", "get_server", "main", "main", first, false},
                     {"before its grant", DRAG, "main", "main", first, false},
                 });
  // The grant document text comes from the fixture; it must be accepted before the checks below
  // mean anything.
  ASSERT_TRUE(grants->grant_commands_to_origin(
      grants_test::server_grant("https://chat.corp.example:8443")));
  check(*grants, {
                     {"after its grant", "get_server", "main", "main", first, true},
                     {"after its grant", "set_server", "preview", "preview",
                      "https://chat.corp.example:8443/x?y#z", true},
                     {"after its grant", DRAG, "main", "main", first, true},
                     {"after its grant", MAXIMIZE, "main", "main", first, true},
                     {"after its grant", "menu:new", "main", "main", first, true},
                     {"granted port only", "get_server", "main", "main",
                      "https://chat.corp.example/app", false},
                     {"granted scheme only", "get_server", "main", "main",
                      "http://chat.corp.example:8443/app", false},
                     {"other window", "get_server", "main2", "main2", first, false},
                     {"module command", "dialog:open", "main", "main", first, false},
                     {"second not yet", "get_server", "main", "main", second, false},
                     {"local still", "get_server", "main", "main",
                      "http://tavik.localhost/index.html", true},
                 });
  // The second origin is granted on http's default port, so the https caller below differs in
  // scheme and is refused.
  ASSERT_TRUE(grants->grant_commands_to_origin(grants_test::server_grant("http://10.20.30.40")));
  // Granting the same origin again changes no decision.
  ASSERT_TRUE(grants->grant_commands_to_origin(grants_test::server_grant("http://10.20.30.40")));
  // The earlier grant and the compiled cloud entries stay in force after further adds.
  check(*grants,
        {
            {"first stays", "get_server", "main", "main", first, true},
            {"second", "clear_server", "main", "main", second, true},
            {"second over https", "clear_server", "main", "main", "https://10.20.30.40/app", false},
            {"cloud unchanged", "get_server", "main", "main", "https://tavik.app/app", true},
        });
  // Compiled four, then local, "/*" and bare per grant: three grants add nine.
  EXPECT_EQ(grants->command_entries("get_server").size(), 4u + 9u);
  // The repeat of the second grant is counted here: adding the same origin twice stores its
  // entries twice rather than merging them.
  EXPECT_EQ(grants->command_entries(std::string(DRAG)).size(), 4u + 9u);
}

// Checks running while grants are added see the grants before or after each add, never a torn
// state: an origin granted from the start stays admitted throughout, and every add is in force
// once it returns.
TEST(GrantCheck, ChecksWhileGrantsAreAdded) {
  // Three reader threads check two callers the compiled grants always admit, while this thread
  // adds thirty grants; every refusal a reader sees is counted.
  const auto grants = grants_test::compiled_live_grants();
  // Cleared after the last add to stop the readers; it is atomic because the readers poll it
  // without a lock.
  std::atomic<bool> adding{true};
  // Incremented from all three readers at once, so it is atomic.
  std::atomic<int> refused{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    // Each reader parses its two caller addresses once and then checks both on every pass.
    readers.emplace_back([&] {
      const auto cloud = address("https://tavik.app/app");
      const auto local = address(grants_test::LOCAL_PAGE_URL);
      while (adding) {
        // A refused decision adds 1 through the bool negation; an admitted one adds 0.
        refused += !grants->enforce_command_grant("get_server", "main", "main", cloud).admitted;
        refused += !grants->enforce_command_grant("alive", "preview", "preview", local).admitted;
      }
    });
  }
  // Origins s0 to s29 each get their own grant. The writer checks that each one admits a caller
  // right after its add returns, while the readers are running.
  for (int i = 0; i < 30; ++i) {
    const std::string origin = "https://s" + std::to_string(i) + ".corp.example";
    // The ASSERT ends the test at the first rejected grant document.
    ASSERT_TRUE(grants->grant_commands_to_origin(grants_test::server_grant(origin)));
    EXPECT_TRUE(grants->enforce_command_grant("set_badge", "main", "main", address(origin + "/app"))
                    .admitted);
  }
  // Readers see the false value on their next pass and leave their loops; join waits for each of
  // them before refused is read.
  adding = false;
  for (auto& reader : readers) reader.join();
  // Zero refusals means no reader saw grants without the compiled entries during any add.
  EXPECT_EQ(refused, 0);
}

}  // namespace
