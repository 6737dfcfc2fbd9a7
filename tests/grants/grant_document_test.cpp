// Grant documents added at run time: what they add, and that a bad one changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grants_fixture.h"

namespace {

using grants_test::address;

// The origin that several bad documents name in their remote URLs; its pages must stay refused
// after each rejected document.
const char* const SERVER = "https://chat.corp.example";

// Each document is rejected with an error text that names the problem, and leaves the live grants
// as they were. The alive command must still have only its four compiled entries, and a page on
// the server origin must stay refused, although most documents list that origin.
TEST(GrantDocument, BadDocumentsAreErrorsThatChangeNothing) {
  struct Case {
    const char* what;
    std::string text;
    const char* says;  // part of the error text
  };
  // A valid windows list and remote URL list, appended to cases that vary another field, so each
  // such case fails only for that field.
  const std::string ok_tail =
      R"("windows":["main"],"remote":{"urls":["https://chat.corp.example"]})";
  // The says text ties each rejection to its cause. It is "parse" for text that is not well-formed
  // JSON and "object" for a top level that is not an object. Otherwise it is the offending key,
  // permission id or pattern.
  const std::vector<Case> cases = {
      {"empty text", "", "parse"},
      {"not JSON", "grant everything", "parse"},
      {"truncated", R"({"identifier":"x","windows":["main"])", "parse"},
      {"trailing garbage", R"({"identifier":"x","windows":[],"permissions":[]} x)", "parse"},
      {"invalid UTF-8", "{\"identifier\":\"\xff\",\"windows\":[],\"permissions\":[]}", "parse"},
      {"a list", R"([{"identifier":"x"}])", "object"},
      {"a text", R"("x")", "object"},
      {"no identifier", R"({"permissions":["allow-alive"],)" + ok_tail + "}", "identifier"},
      {"no windows", R"({"identifier":"x","permissions":["allow-alive"]})", "windows"},
      {"no permissions", R"({"identifier":"x",)" + ok_tail + "}", "permissions"},
      {"identifier a number", R"({"identifier":5,"permissions":[],)" + ok_tail + "}", "identifier"},
      {"description a list",
       R"({"identifier":"x","description":[],"permissions":[],)" + ok_tail + "}", "description"},
      {"windows a text", R"({"identifier":"x","windows":"main","permissions":[]})", "windows"},
      {"windows of numbers", R"({"identifier":"x","windows":[1],"permissions":[]})", "windows"},
      {"webviews null", R"({"identifier":"x","webviews":null,"permissions":[],)" + ok_tail + "}",
       "webviews"},
      {"local a text", R"({"identifier":"x","local":"yes","permissions":[],)" + ok_tail + "}",
       "local"},
      {"remote a list", R"({"identifier":"x","windows":["main"],"remote":[],"permissions":[]})",
       "remote"},
      {"urls a text",
       R"({"identifier":"x","windows":["main"],"remote":{"urls":"https://a.example"},"permissions":[]})",
       "remote.urls"},
      {"remote extra key",
       R"({"identifier":"x","windows":["main"],"remote":{"urls":[],"domains":[]},"permissions":[]})",
       "remote"},
      {"permission object",
       R"({"identifier":"x","permissions":[{"identifier":"allow-alive"}],)" + ok_tail + "}",
       "permissions"},
      {"unknown key", R"({"identifier":"x","origins":[],"permissions":[],)" + ok_tail + "}",
       "origins"},
      {"unknown permission",
       R"({"identifier":"x","permissions":["allow-alive","allow-teleport"],)" + ok_tail + "}",
       "allow-teleport"},
      {"unknown table",
       R"({"identifier":"x","permissions":["allow-alive","core:nothing:default"],)" + ok_tail + "}",
       "core:nothing:default"},
      {"app table by key",
       R"({"identifier":"x","permissions":["__app__:allow-alive"],)" + ok_tail + "}",
       "__app__:allow-alive"},
      {"label pattern",
       R"({"identifier":"x","windows":["main","***"],"permissions":["allow-alive"]})", "***"},
      {"label pattern",
       R"({"identifier":"x","windows":["main"],"webviews":["[ab"],"permissions":["allow-alive"]})",
       "[ab"},
      {"address pattern",
       R"({"identifier":"x","windows":["main"],"remote":{"urls":["https://chat.corp.example","https://a(b.example"]},"permissions":["allow-alive"]})",
       "a(b.example"},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), "object"},
  };
  const auto grants = grants_test::compiled_live_grants();
  const auto caller = address(std::string(SERVER) + "/app");
  // Every case uses the same grants, so a document that was partly applied would also show up in
  // the checks of later cases.
  for (const Case& c : cases) {
    const auto result = grants->grant_commands_to_origin(c.text);
    ASSERT_FALSE(result) << c.what;
    EXPECT_NE(result.error().text.find(c.says), std::string::npos)
        << c.what << ": " << result.error().text;
    // Four is the compiled count for alive: a local entry and three origin entries.
    EXPECT_EQ(grants->command_entries("alive").size(), 4u) << c.what;
    EXPECT_FALSE(grants->enforce_command_grant("alive", "main", "main", caller).admitted) << c.what;
  }
}

// The document adds one new entry for the alive command, appended after the four compiled ones. It
// admits a caller from its remote URLs only, and only when the caller's window or web view label
// matches.
TEST(GrantDocument, AddsOneEntryPerPlaceForItsWindowsAndWebViews) {
  const auto grants = grants_test::compiled_live_grants();
  // No local entry, a web-view pattern beside the window, the description left out.
  ASSERT_TRUE(grants->grant_commands_to_origin(
      R"({"identifier":"side","windows":["tools"],"webviews":["side-*"],"local":false,)"
      R"("remote":{"urls":["https://chat.corp.example/*"]},"permissions":["allow-alive","deny-get-server"]})"));
  const auto entries = grants->command_entries("alive");
  ASSERT_EQ(entries.size(), 5u);
  // Index 4 is the new entry, and it carries the one web view pattern.
  EXPECT_EQ(entries[4]->webview_patterns.size(), 1u);
  // The deny-get-server permission yields one deny entry for get_server.
  EXPECT_EQ(grants->denied_entries("get_server").size(), 1u);

  struct Case {
    const char* command;
    const char* window;
    const char* webview;
    std::string caller;
    bool admitted;
  };
  const std::string page = std::string(SERVER) + "/app";
  // side-panel matches side-* by web view, while side does not. The last row matches the deny
  // entry's web view pattern, yet it is admitted because the cloud page is outside the deny
  // entry's URLs.
  const std::vector<Case> cases = {
      {"alive", "tools", "other", page, true},           // by its window
      {"alive", "elsewhere", "side-panel", page, true},  // by its web view
      {"alive", "elsewhere", "side", page, false},
      {"alive", "main", "main", page, false},  // the compiled-in windows are not widened
      {"alive", "tools", "x", std::string(grants_test::LOCAL_PAGE_URL), false},  // local is off
      {"set_badge", "tools", "x", page, false},  // a permission it did not name
      // The deny entry refuses for its own places only.
      {"get_server", "main", "main", std::string(grants_test::LOCAL_PAGE_URL), true},
      {"get_server", "main", "side-1", "https://tavik.app/app", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        grants->enforce_command_grant(c.command, c.webview, c.window, address(c.caller)).admitted,
        c.admitted)
        << c.command << " " << c.window << "/" << c.webview << " " << c.caller;
  }
  // A deny entry that covers the cloud's pages refuses them although a grant admits them.
  ASSERT_TRUE(grants->grant_commands_to_origin(
      R"({"identifier":"d","windows":["main"],"local":false,"remote":{"urls":["https://tavik.app"]},)"
      R"("permissions":["deny-get-server"]})"));
  EXPECT_FALSE(
      grants->enforce_command_grant("get_server", "main", "main", address("https://tavik.app/app"))
          .admitted);
  EXPECT_TRUE(grants
                  ->enforce_command_grant("get_server", "preview", "preview",
                                          address("https://tavik.app/app"))
                  .admitted);
}

}  // namespace
