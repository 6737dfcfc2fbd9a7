// What the web process extension does with a request before it is sent.
#include "platform/gtk/web_extension/request_rules.h"

#include <gtest/gtest.h>

namespace platform::gtk {
namespace {

// The scheme and host under which the backend serves the local page; decide_request checks
// requests against it.
const LocalOrigin LOCAL{"app-asset", "tavik.localhost"};
constexpr const char* PAGE = "https://tavik.app/app";
constexpr const char* ASSET_PAGE = "app-asset://tavik.localhost/index.html";

TEST(RequestRules, Decisions) {
  // verdict is the allow or refuse answer for the address, or nullopt when none was given.
  struct Case {
    const char* what;
    RequestFacts facts;
    std::optional<bool> verdict;
    RequestAction expected;
  };
  // A main frame load that is refused or has no verdict becomes refuse_main, while frames and
  // subresources are sent whatever the verdict. The local host over the network, with the default
  // port or port 80 and in any case, is cancelled, as is the asset scheme in frames or under
  // foreign pages.
  const Case cases[] = {
      {"the main frame's load, allowed",
       {"https://tavik.app/app", PAGE, "", "document", PAGE},
       true,
       RequestAction::send},
      {"the main frame's load, refused",
       {"https://evil.example/", "https://evil.example/", "", "document", PAGE},
       false,
       RequestAction::refuse_main},
      {"the main frame's load with no verdict fails closed",
       {"https://evil.example/", "https://evil.example/", "", "", PAGE},
       std::nullopt,
       RequestAction::refuse_main},
      {"a fragment does not hide the main frame's load",
       {"https://evil.example/x", "https://evil.example/x#top", "", "", PAGE},
       false,
       RequestAction::refuse_main},
      {"a redirect of the main frame's load to a refused address",
       {"https://evil.example/", PAGE, PAGE, "document", PAGE},
       false,
       RequestAction::refuse_main},
      {"a redirect of the main frame's load to an allowed address",
       {"https://tavik.app/next", PAGE, PAGE, "document", PAGE},
       true,
       RequestAction::send},
      {"a frame's document at the page's own address is not the main frame's",
       {"https://evil.example/", "https://evil.example/", "", "iframe", PAGE},
       false,
       RequestAction::send},
      {"a frame's navigation is not filtered",
       {"https://elsewhere.example/", PAGE, "", "iframe", PAGE},
       false,
       RequestAction::send},
      {"a subresource is not filtered",
       {"https://cdn.example/a.js", PAGE, "", "script", PAGE},
       std::nullopt,
       RequestAction::send},
      {"the local name from the network, in a frame",
       {"http://tavik.localhost/index.html", PAGE, "", "iframe", PAGE},
       true,
       RequestAction::cancel},
      {"the local name from the network, written with port 80 and capitals",
       {"http://TAVIK.localhost:80/x", PAGE, "", "", PAGE},
       true,
       RequestAction::cancel},
      {"another port of the local name is an ordinary address",
       {"http://tavik.localhost:8080/x", PAGE, "", "iframe", PAGE},
       true,
       RequestAction::send},
      {"the asset scheme in a frame of a foreign page",
       {"app-asset://tavik.localhost/index.html", PAGE, "", "", PAGE},
       true,
       RequestAction::cancel},
      {"the asset scheme as a frame even of the local page",
       {"app-asset://tavik.localhost/index.html", ASSET_PAGE, "", "iframe", ASSET_PAGE},
       true,
       RequestAction::cancel},
      {"the local page's own assets",
       {"app-asset://tavik.localhost/logo.svg", ASSET_PAGE, "", "", ASSET_PAGE},
       std::nullopt,
       RequestAction::send},
      {"the page's address moved to a refused load; its top document is still the local page",
       {"app-asset://tavik.localhost/logo.svg", "https://evil.example/", "", "", ASSET_PAGE},
       std::nullopt,
       RequestAction::send},
      {"the local page as the main frame's load",
       {ASSET_PAGE, ASSET_PAGE, "", "", PAGE},
       true,
       RequestAction::send},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's description, since the facts alone are hard to tell
    // apart.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decide_request(LOCAL, c.facts, c.verdict), c.expected);
  }
}

}  // namespace
}  // namespace platform::gtk
