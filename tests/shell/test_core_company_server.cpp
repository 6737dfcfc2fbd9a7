// The company server: what the user types, the three commands and their effects on the file, the
// shared states, the grants and window "main", and the grant document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "src/company_server.h"
#include "src/server_grant.h"
#include "tests/shell/shell_fixture.h"

namespace tavik {
namespace {

using test::ShellFixture;
using testing::StartsWith;

// `normalize_server` gives these exact texts for a malformed address and for a scheme other than
// http or https; the tests compare them whole, so any change to the wording must be made here too.
constexpr const char* NOT_AN_ADDRESS = "주소 형식이 아니에요";
constexpr const char* NOT_HTTPS = "https:// 로 시작하는 주소여야 해요";

// Each case pairs typed text with the expected result: the answer form without a trailing "/" when
// accepted, or the exact error text when refused.
TEST(NormalizeServer, TypedTextToOrigin) {
  struct Case {
    std::string typed;
    std::string expected;  // the answer form, or the error text
    bool ok;
  };
  const Case cases[] = {
      // Mixed case, spaces around, several "/" at the end.
      {"  Corp.Example.COM//  ", "https://corp.example.com", true},
      // Path, query and fragment go; the port stays.
      {"http://corp.example.com:8080/a/b?q=1#frag", "http://corp.example.com:8080", true},
      // The default port is dropped only for its own scheme.
      {"https://corp.example.com:443", "https://corp.example.com", true},
      {"http://corp.example.com:443", "http://corp.example.com:443", true},
      {"corp.example.com:8443", "https://corp.example.com:8443", true},
      // User name and password never survive.
      {"user:pass@corp.example.com", "https://corp.example.com", true},
      {"HTTPS://CORP.EXAMPLE.COM/", "https://corp.example.com", true},
      // Ideographic and no-break spaces are white space too.
      {"\u3000corp.example.com\u00A0", "https://corp.example.com", true},
      {"\u2028\u205F corp.example.com\u0085\u202F", "https://corp.example.com", true},
      {"[2001:DB8::1]:8443", "https://[2001:db8::1]:8443", true},
      {"bücher.example", "https://xn--bcher-kva.example", true},
      {"ftp://corp.example.com", NOT_HTTPS, false},
      {"", NOT_AN_ADDRESS, false},
      {" \t\u3000 ", NOT_AN_ADDRESS, false},
      {"///", NOT_AN_ADDRESS, false},
      // "://" further on: taken as it stands, and no scheme starts it.
      {"corp.example.com/path://more", NOT_AN_ADDRESS, false},
      // A character no host may hold.
      {"corp exam<ple", NOT_AN_ADDRESS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto origin = normalize_server(c.typed);
    // An ASSERT inside the loop ends the whole test at the first mismatch, so later cases go
    // unchecked; the message shows either the href or the error text.
    ASSERT_EQ(origin.ok(), c.ok) << (origin ? std::string(origin->href()) : origin.error().text);
    if (c.ok) {
      EXPECT_EQ(server_answer_text(*origin), c.expected);
      EXPECT_EQ(origin->href(), c.expected + "/");
      EXPECT_EQ(origin->pathname(), "/");
    } else {
      EXPECT_EQ(origin.error().text, c.expected);
    }
  }
}

// Only Unicode white space at the two ends is removed; white space between words stays, as the "x
// y" result shows.
TEST(TrimWhiteSpace, OnlyWhiteSpaceAtTheEnds) {
  EXPECT_EQ(trim_white_space("\t\n\v\f\r x y \u00A0\u1680\u2000\u200A\u3000"), "x y");
  // Neither a zero-width space nor a byte-order mark is white space.
  EXPECT_EQ(trim_white_space("\u200Bx\uFEFF"), "\u200Bx\uFEFF");
  // Broken UTF-8 at the ends is not white space and is never split.
  EXPECT_EQ(trim_white_space("\xE3\x80 x \xC2"), "\xE3\x80 x \xC2");
  // Neither are overlong forms of a space nor lone bytes that would spell NEL or NBSP.
  EXPECT_EQ(trim_white_space("\xC0\xA0x\xE0\x80\xA0"), "\xC0\xA0x\xE0\x80\xA0");
  // 0x85 and 0xA0 standing alone are UTF-8 continuation bytes with no lead byte, so no code point
  // is decoded and nothing is trimmed.
  EXPECT_EQ(trim_white_space("\x85x\xA0"), "\x85x\xA0");
}

TEST(CompanyServer, SetGetClearRoundTrip) {
  ShellFixture shell;
  shell.start();
  // Before any server is set, get_server answers JSON null.
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("get_server")), "null");

  EXPECT_EQ(
      ShellFixture::answer_text(*shell.call("set_server", {{"url", " Corp.Example.com:8443/x "}})),
      "\"https://corp.example.com:8443\"");
  EXPECT_EQ(shell.read_server_file(), "https://corp.example.com:8443/");
  EXPECT_EQ(shell.server(), "https://corp.example.com:8443/");
  EXPECT_EQ(shell.home(), "https://corp.example.com:8443/app");
  EXPECT_THAT(shell.backend().window("main")->loads,
              testing::ElementsAre("https://corp.example.com:8443/app"));
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("get_server")),
            "\"https://corp.example.com:8443\"");
  // The server's own pages now have the shell's commands.
  EXPECT_EQ(ShellFixture::answer_text(
                *shell.call("get_server", {}, "main", "https://corp.example.com:8443")),
            "\"https://corp.example.com:8443\"");

  EXPECT_EQ(ShellFixture::answer_text(*shell.call("clear_server")), "null");
  EXPECT_FALSE(std::filesystem::exists(shell.server_file()));
  EXPECT_EQ(shell.server(), "");
  EXPECT_EQ(shell.home(), "https://tavik.app/app");
  EXPECT_THAT(shell.backend().window("main")->loads,
              testing::ElementsAre("https://corp.example.com:8443/app", "https://tavik.app/app"));
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("get_server")), "null");
  // Grants are never withdrawn: the former server's pages keep the commands until the end.
  EXPECT_EQ(ShellFixture::answer_text(
                *shell.call("get_server", {}, "main", "https://corp.example.com:8443")),
            "null");
  // ... while window main no longer shows them.
  EXPECT_FALSE(shell.backend().navigate("main", "https://corp.example.com:8443/app"));
}

// Each fixture has its own fresh temporary folder, so the file text is carried over by hand and
// written before `start()`, when the setup hook reads it.
TEST(CompanyServer, TheRememberedServerComesBackAtTheNextStart) {
  std::optional<std::string> file;
  {
    ShellFixture first;
    first.start();
    ASSERT_EQ(ShellFixture::answer_text(*first.call("set_server", {{"url", "corp.example.com"}})),
              "\"https://corp.example.com\"");
    file = first.read_server_file();
  }
  ShellFixture second;
  ASSERT_TRUE(file);
  second.write_server_file(*file);
  second.start();
  EXPECT_EQ(ShellFixture::answer_text(*second.call("get_server")), "\"https://corp.example.com\"");
}

// The server file is written before `start()`, so the old server is active from the start; the
// test also expects main to have no recorded load after that start.
TEST(CompanyServer, RefusedAddressChangesNothing) {
  ShellFixture shell;
  shell.write_server_file("https://old.example.com/");
  shell.start();
  // A refused address leaves the file, the server state, home and main's loads exactly as they
  // were.
  EXPECT_EQ(
      ShellFixture::answer_text(*shell.call("set_server", {{"url", "ftp://corp.example.com"}})),
      std::string("rejected: ") + NOT_HTTPS);
  EXPECT_EQ(shell.read_server_file(), "https://old.example.com/");
  EXPECT_EQ(shell.server(), "https://old.example.com/");
  EXPECT_EQ(shell.home(), "https://old.example.com/app");
  EXPECT_TRUE(shell.backend().window("main")->loads.empty());
}

TEST(CompanyServer, FileThatCannotBeWrittenChangesNothing) {
  ShellFixture shell;
  shell.start();
  ASSERT_EQ(ShellFixture::answer_text(*shell.call("set_server", {{"url", "old.example.com"}})),
            "\"https://old.example.com\"");
  // A folder where the file should be.
  std::filesystem::remove(shell.server_file());
  // A folder at the file's path makes the next write fail.
  std::filesystem::create_directories(shell.server_file());

  // The failed write is answered with a rejection whose text begins with a fixed prefix, and the
  // old server stays in force: get_server, home and main's single load are unchanged.
  EXPECT_THAT(ShellFixture::answer_text(*shell.call("set_server", {{"url", "new.example.com"}})),
              StartsWith("rejected: 저장 실패: "));
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("get_server")), "\"https://old.example.com\"");
  EXPECT_EQ(shell.home(), "https://old.example.com/app");
  EXPECT_EQ(shell.backend().window("main")->loads.size(), 1u);
  // Not granted either.
  EXPECT_THAT(
      ShellFixture::answer_text(*shell.call("get_server", {}, "main", "https://new.example.com")),
      StartsWith("rejected: "));
}

// With no user-data folder known at start, set_server still succeeds and the server lives only in
// the shared state; no data folder is created, and clear_server also succeeds.
TEST(CompanyServer, WithoutADataFolderTheServerLastsThisRunOnly) {
  ShellFixture shell;
  shell.backend().set_known_folder(platform::KnownFolder::user_data, std::nullopt);
  shell.start();
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("set_server", {{"url", "corp.example.com"}})),
            "\"https://corp.example.com\"");
  EXPECT_EQ(shell.server(), "https://corp.example.com/");
  EXPECT_FALSE(std::filesystem::exists(shell.data_folder()));
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("clear_server")), "null");
  EXPECT_EQ(shell.server(), "");
}

TEST(CompanyServer, SetFromPreviewLoadsMainOnly) {
  ShellFixture shell;
  shell.start();
  platform::PreviewWindowSettings preview;
  preview.label = "preview";
  preview.start_address = cloud_app_address();
  ASSERT_TRUE(platform::create_preview_window(shell.app(), preview));
  // The call comes from the preview window with the cloud caller, yet the new home page is loaded
  // into main, and preview records no load.
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("set_server", {{"url", "corp.example.com"}},
                                                  "preview", "https://tavik.app")),
            "\"https://corp.example.com\"");
  EXPECT_THAT(shell.backend().window("main")->loads,
              testing::ElementsAre("https://corp.example.com/app"));
  EXPECT_TRUE(shell.backend().window("preview")->loads.empty());
}

// Clearing with no file and no server set still answers null, sets home to the default, and loads
// it into main.
TEST(CompanyServer, ClearWithoutFileStillResetsEverything) {
  ShellFixture shell;
  shell.start();
  EXPECT_EQ(ShellFixture::answer_text(*shell.call("clear_server")), "null");
  EXPECT_EQ(shell.home(), "https://tavik.app/app");
  EXPECT_THAT(shell.backend().window("main")->loads, testing::ElementsAre("https://tavik.app/app"));
}

// Setting the same origin twice repeats every step: main records two loads, and the grant still
// answers calls from that origin.
TEST(CompanyServer, SettingTheSameServerTwiceRunsEveryStepAgain) {
  ShellFixture shell;
  shell.start();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ShellFixture::answer_text(*shell.call("set_server", {{"url", "corp.example.com"}})),
              "\"https://corp.example.com\"");
  }
  EXPECT_EQ(shell.backend().window("main")->loads.size(), 2u);
  EXPECT_EQ(
      ShellFixture::answer_text(*shell.call("get_server", {}, "main", "https://corp.example.com")),
      "\"https://corp.example.com\"");
}

// --- The grant document -------------------------------------------------------------------------

platform::ParsedAddress origin_of(std::string_view typed) {
  // On a refused address this records a non-fatal failure and returns an empty address, so the
  // calling test keeps running.
  auto origin = normalize_server(typed);
  EXPECT_TRUE(origin) << typed;
  return origin ? *origin : platform::ParsedAddress();
}

// The exact text is compared: keys in alphabetical order, no spaces, and both windows and all
// thirteen permissions in that order, so any change in serialization or in the permission list
// fails this test.
TEST(ServerGrant, DocumentText) {
  EXPECT_EQ(
      server_grant_document(origin_of("https://10.20.30.40:8443")),
      R"({"description":"회사 서버(온프렘) 화면이 셸 명령을 부를 수 있게","identifier":"custom-server-10-20-30-40","permissions":["core:default","core:window:allow-start-dragging","allow-alive","allow-set-badge","allow-notify-msg","allow-open-external","allow-open-preview","allow-expect-download","allow-update-check","allow-update-install","allow-set-server","allow-get-server","allow-clear-server"],"remote":{"urls":["https://10.20.30.40:8443/*","https://10.20.30.40:8443"]},"windows":["main","preview"]})");
}

TEST(ServerGrant, IdentifierAndUrls) {
  struct Case {
    std::string typed;
    std::string identifier;
    std::vector<std::string> urls;
  };
  const Case cases[] = {
      {"http://10.20.30.40",
       "custom-server-10-20-30-40",
       {"http://10.20.30.40/*", "http://10.20.30.40"}},
      {"https://a.b.example:443",
       "custom-server-a-b-example",
       {"https://a.b.example/*", "https://a.b.example"}},
      {"https://a-b.example",
       "custom-server-a-b-example",
       {"https://a-b.example/*", "https://a-b.example"}},
      {"https://bücher.example",
       "custom-server-xn--bcher-kva-example",
       {"https://xn--bcher-kva.example/*", "https://xn--bcher-kva.example"}},
      // Pattern syntax in the host stands for itself.
      {"https://[2001:db8::1]:8443",
       "custom-server-[2001:db8::1]",
       {R"(https://\[2001\:db8\:\:1\]:8443/*)", R"(https://\[2001\:db8\:\:1\]:8443)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto document = nlohmann::json::parse(server_grant_document(origin_of(c.typed)));
    EXPECT_EQ(document["identifier"], c.identifier);
    EXPECT_EQ(document["remote"]["urls"], c.urls);
  }
}

// Hosts that hold pattern syntax are granted exactly their own origin, and never stop the shell.
TEST(ServerGrant, CoversExactlyTheOrigin) {
  // For each server, the granted callers must reach get_server, and the refused ones must not.
  struct Case {
    std::string server;
    std::vector<std::string> granted;
    std::vector<std::string> refused;
  };
  // The refused callers test literal matching: "*" must not match "xx", "(x)+{y}" must not match
  // "xxy", and a different address, port or scheme is refused.
  const Case cases[] = {
      {"https://[2001:db8::1]:8443",
       {"https://[2001:db8::1]:8443"},
       {"https://[2001:db8::2]:8443", "https://[2001:db8::1]", "http://[2001:db8::1]:8443"}},
      {"https://a*b.example",
       {"https://a*b.example"},
       {"https://axxb.example", "https://ab.example"}},
      {"https://(x)+{y}.example", {"https://(x)+{y}.example"}, {"https://xxy.example"}},
      {"http://corp.example.com:8080",
       {"http://corp.example.com:8080"},
       {"http://corp.example.com", "https://corp.example.com:8080"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    ShellFixture shell;
    shell.start();
    const auto origin = normalize_server(c.server);
    ASSERT_TRUE(origin) << origin.error().text;
    // The grant is made directly, with no server set, so a granted call answers null; that answer
    // shows the command ran rather than being rejected.
    grant_server_commands(shell.app(), *origin);
    for (const std::string& caller : c.granted) {
      EXPECT_EQ(ShellFixture::answer_text(*shell.call("get_server", {}, "main", caller)), "null")
          << caller;
    }
    // Refused callers are tried from both windows named in the grant document, and each must be
    // rejected in both.
    for (const std::string& caller : c.refused) {
      EXPECT_THAT(ShellFixture::answer_text(*shell.call("get_server", {}, "preview", caller)),
                  StartsWith("rejected: "))
          << caller;
      EXPECT_THAT(ShellFixture::answer_text(*shell.call("get_server", {}, "main", caller)),
                  StartsWith("rejected: "))
          << caller;
    }
  }
}

}  // namespace
}  // namespace tavik
