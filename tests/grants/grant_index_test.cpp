// The indexed check decides exactly as testing every entry of the command one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grants_fixture.h"
#include "platform/grants/grant_check.h"

namespace {

using grants_test::address;

// Builds a grant document from raw JSON array text for the windows and remote URLs. The arguments
// are pasted in unescaped, so they must already be valid JSON.
std::string grant(const std::string& windows, const std::string& urls, bool local = true) {
  return R"({"identifier":"g","windows":)" + windows + R"(,"local":)" + (local ? "true" : "false") +
         R"(,"remote":{"urls":)" + urls +
         R"(},"permissions":["core:default","allow-alive","allow-get-server"]})";
}

// Every combination of command, caller and label pair is decided both by the index and by testing
// each entry, and the two entry lists must agree.
TEST(GrantIndex, DecidesAsTheEntryByEntryRule) {
  const auto grants = grants_test::compiled_live_grants();
  // Besides exact origins, the documents include a duplicate and label wildcards. They also
  // include patterns whose host, port or path is not a fixed value or is written in a
  // non-canonical form.
  const std::vector<std::string> documents = {
      grant(R"(["main","preview"])",
            R"(["https://a.corp.example:8443/*","https://a.corp.example:8443"])"),
      grant(R"(["main","preview"])", R"(["http://10.20.30.40/*","http://10.20.30.40"])"),
      grant(R"(["main","preview"])", R"(["http://10.20.30.40/*","http://10.20.30.40"])"),
      // Patterns the index cannot file under one origin: tested one by one.
      grant(R"(["main"])", R"(["https://*.wild.example","https://wild.example:*"])", false),
      grant(R"(["main"])", R"(["https://\\[\\:\\:1\\]:8443/*","https://\\[\\:\\:1\\]:8443"])"),
      grant(R"(["main"])",
            R"(["https://UPPER.example","http://port.example:80","https://b.example/app/*"])"),
      grant(R"(["main"])",
            R"(["https://0x7f.1","https://c.example:08443","https://xn--bcher-kva.example"])"),
      grant(R"(["pre*","m?in"])", R"(["https://d.example"])", false),
      grant(R"(["main"])", R"(["https://a.corp.example:8443/*"])", false),
  };
  for (const auto& document : documents) {
    const auto added = grants->grant_commands_to_origin(document);
    ASSERT_TRUE(added) << document << ": " << added.error().text;
  }
  // Forty more origins get ports 9000 to 9002 by i % 3. For example, s7 gets 9001 and s39 gets
  // 9000, so the s7 caller on 9000 below must be refused.
  for (int i = 0; i < 40; ++i) {
    const std::string origin =
        "https://s" + std::to_string(i) + ".corp.example:" + std::to_string(9000 + i % 3);
    ASSERT_TRUE(grants->grant_commands_to_origin(grants_test::server_grant(origin)));
  }

  // Callers sit next to the patterns: the exact origin, the same host with another scheme or port,
  // upper-case and Unicode host spellings, and schemes without a host.
  const std::vector<std::string> callers = {
      std::string(grants_test::LOCAL_PAGE_URL),
      "http://tavik.localhost:8080/",
      "https://tavik.app/",
      "https://www.tavik.app/x?y#z",
      "http://127.0.0.1:8899/",
      "https://a.corp.example:8443/app",
      "https://a.corp.example/app",
      "http://a.corp.example:8443/",
      "http://10.20.30.40/app",
      "https://10.20.30.40/",
      "https://x.wild.example/",
      "https://wild.example:1234/",
      "https://[::1]:8443/app",
      "https://[::1]/",
      "https://upper.example/",
      "http://port.example/",
      "https://b.example/app/x",
      "https://b.example/other",
      "https://127.0.0.1/",
      "https://c.example:8443/",
      "https://xn--bcher-kva.example/",
      "https://bücher.example/",
      "https://d.example/",
      "https://s7.corp.example:9001/",
      "https://s7.corp.example:9000/",
      "https://s39.corp.example:9000/app",
      "https://user:pw@s1.corp.example:9001/",
      "data:text/plain,hi",
      "about:blank",
      "file:///tmp/x",
  };
  // Pairs of window and web view labels; prexy and moin reach only the label wildcard patterns.
  const std::vector<std::pair<std::string, std::string>> labels = {{"main", "main"},
                                                                   {"preview", "preview"},
                                                                   {"prexy", "w"},
                                                                   {"moin", "moin"},
                                                                   {"other", "main"}};
  const auto local = address(grants_test::LOCAL_PAGE_URL);
  std::size_t admitted = 0;
  for (const char* command : {"alive", "get_server", "set_badge", "menu:new", "dialog:open"}) {
    for (const auto& text : callers) {
      const auto caller = address(text);
      // Computed once per caller, against the local page address, and passed to entry_admits for
      // every entry.
      const bool is_local = platform::is_local_caller(caller, local);
      for (const auto& [window, webview] : labels) {
        std::vector<const platform::GrantEntry*> expected;
        // The reference is the command's entries tested in stored order. An entry met twice is
        // kept once, at its first place, and the decision must list the same entries in that
        // order.
        for (const auto& entry : grants->command_entries(command)) {
          if (platform::entry_admits(*entry, is_local, caller, webview, window) &&
              std::find(expected.begin(), expected.end(), entry.get()) == expected.end()) {
            expected.push_back(entry.get());
          }
        }
        const auto decision = grants->enforce_command_grant(command, webview, window, caller);
        std::vector<const platform::GrantEntry*> got;
        for (const auto& entry : decision.entries) got.push_back(entry.get());
        EXPECT_EQ(got, expected) << command << " " << text << " " << window << "/" << webview;
        // A decision is admitted exactly when at least one entry admits the caller.
        EXPECT_EQ(decision.admitted, !expected.empty());
        admitted += decision.admitted;
      }
    }
  }
  EXPECT_GT(admitted, 100u);  // the comparison covers admitted callers, not only refusals
}

}  // namespace
