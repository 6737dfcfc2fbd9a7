// What window "main" may show, and which refused addresses open outside the shell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "src/navigation.h"
#include "tests/shell/shell_fixture.h"

namespace tavik {
namespace {

using test::ShellFixture;

struct NavigationCase {
  std::string address;
  bool allowed;
  bool handed;  // refused and given to the system's default handler
};

void expect_navigations(ShellFixture& shell, const std::vector<NavigationCase>& cases) {
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(c.address);
    const auto before = shell.backend().opened_addresses().size();
    // Each one the user's, so none is held back by the limit on unstarted hand-offs.
    EXPECT_EQ(shell.backend().navigate("main", c.address, /*user_gesture=*/true), c.allowed);
    const auto opened = shell.backend().opened_addresses();
    if (c.handed) {
      ASSERT_EQ(opened.size(), before + 1);
      // What the parser wrote, so the default handler gets the canonical text.
      EXPECT_EQ(opened.back(), platform::parse_address(c.address)->href());
    } else {
      EXPECT_EQ(opened.size(), before);
    }
  }
}

TEST(Navigation, WithoutCompanyServer) {
  ShellFixture shell;
  shell.start();
  expect_navigations(
      shell, {
                 // Addresses that need no server.
                 {"about:blank", true, false},
                 {"data:text/html,<p>hi</p>", true, false},
                 {"blob:https://tavik.app/0f1e2d3c", true, false},
                 {"app-asset://tavik.localhost/index.html", true, false},
                 // The local page on any port, over http only.
                 {"http://tavik.localhost/index.html?server=1", true, false},
                 {"http://TAVIK.localhost:8080/other", true, false},
                 {"https://tavik.localhost/index.html", false, true},
                 // The service's hosts over https, any port and path; over http they go outside.
                 {"https://tavik.app/app", true, false},
                 {"https://www.tavik.app:8443/x/y?z", true, false},
                 {"https://CDN.tavik.app/file.png", true, false},
                 {"http://tavik.app/app", false, true},
                 {"https://tavik.app.example.com/", false, true},
                 // Sign-in hosts: exact names, and hosts strictly below the three domains.
                 {"https://accounts.google.com/signin", true, false},
                 {"https://accounts.youtube.com/", true, false},
                 {"https://mail.google.com/", true, false},
                 {"https://lh3.googleusercontent.com/a.png", true, false},
                 {"https://fonts.gstatic.com/x.woff2", true, false},
                 {"https://google.com/", false, true},
                 {"https://evilgoogle.com/", false, true},
                 {"https://accounts.google.com.evil.example/", false, true},
                 {"https://youtube.com/", false, true},
                 {"http://accounts.google.com/", false, true},
                 // Everything else: web and mail addresses outside, other schemes nowhere.
                 {"https://example.com/page", false, true},
                 {"http://127.0.0.1:8899/", false, true},
                 {"mailto:someone@example.com?subject=hi", false, true},
                 {"file:///etc/passwd", false, false},
                 {"ftp://example.com/file", false, false},
                 {"tel:+82212345678", false, false},
                 {"javascript:alert(1)", false, false},
             });
}

TEST(Navigation, CompanyServerOrigin) {
  struct Case {
    std::string server;
    std::vector<NavigationCase> navigations;
  };
  const Case cases[] = {
      {"https://corp.example.com:8443",
       {{"https://corp.example.com:8443/app", true, false},
        {"https://corp.example.com/app", false, true},
        {"http://corp.example.com:8443/app", false, true},
        {"https://other.example.com:8443/app", false, true}}},
      {"https://corp.example.com",
       {{"https://corp.example.com:443/app", true, false},
        {"https://CORP.example.com/x?y#z", true, false},
        {"http://corp.example.com/app", false, true}}},
      {"http://10.0.0.5:8080",
       {{"http://10.0.0.5:8080/app", true, false}, {"http://10.0.0.5/app", false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    ShellFixture shell;
    shell.start();
    ASSERT_THAT(ShellFixture::answer_text(*shell.call("set_server", {{"url", c.server}})),
                testing::Not(testing::StartsWith("rejected")));
    expect_navigations(shell, c.navigations);
    // From the next navigation on, the cleared server is outside.
    ASSERT_EQ(ShellFixture::answer_text(*shell.call("clear_server")), "null");
    EXPECT_FALSE(shell.backend().navigate("main", c.navigations[0].address));
  }
}

TEST(Navigation, DevelopmentOrigin) {
  struct Case {
    std::string dev_url;
    std::vector<NavigationCase> navigations;
  };
  const Case cases[] = {
      // Any scheme on the development host and port-or-default.
      {"http://127.0.0.1:5173",
       {{"http://127.0.0.1:5173/src/main.ts", true, false},
        {"ws://127.0.0.1:5173/hmr", true, false},
        {"https://127.0.0.1:5173/", true, false},
        {"http://127.0.0.1:5174/", false, true},
        {"http://localhost:5173/", false, true}}},
      // Port 80 by default.
      {"http://devbox",
       {{"http://devbox/", true, false},
        {"ws://devbox/", true, false},
        {"https://devbox/", false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dev_url);
    ShellFixture shell;
    shell.environment()["TAVIK_DEV_URL"] = c.dev_url;
    shell.start();
    expect_navigations(shell, c.navigations);
  }
}

TEST(SameOrigin, SchemeHostAndPortOrDefault) {
  struct Case {
    std::string a;
    std::string b;
    bool expected;
  };
  const Case cases[] = {
      {"https://corp.example.com/a?x#y", "https://user:pw@CORP.example.com:443/b", true},
      {"http://corp.example.com", "https://corp.example.com", false},
      {"https://corp.example.com:8443", "https://corp.example.com", false},
      // No host against an empty host.
      {"localhost:8080", "file:///etc/passwd", false},
      {"file:///a", "file:///b", true},
      {"mailto:a@example.com", "mailto:b@example.com", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    const auto a = platform::parse_address(c.a);
    const auto b = platform::parse_address(c.b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(same_origin(*a, *b), c.expected);
    EXPECT_EQ(same_origin(*b, *a), c.expected);
  }
}

TEST(IsSignInHost, ExactNamesAndStrictSuffixes) {
  struct Case {
    std::string host;
    bool expected;
  };
  const Case cases[] = {
      {"accounts.google.com", true},
      {"accounts.youtube.com", true},
      {"a.b.google.com", true},
      {"x.googleusercontent.com", true},
      {"x.gstatic.com", true},
      {"google.com", false},
      {"gstatic.com", false},
      {"xgoogle.com", false},
      {"youtube.com", false},
      {"www.youtube.com", false},
      {"", false},
      {"google.com.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_sign_in_host(c.host), c.expected) << c.host;
}

}  // namespace
}  // namespace tavik
