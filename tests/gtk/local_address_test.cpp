#include "platform/gtk/local_address.h"

#include <gtest/gtest.h>

namespace platform::gtk {
namespace {

constexpr std::string_view HOST = "tavik.localhost";

TEST(LocalAddress, OnlyTheCanonicalOriginMovesToTheAssetScheme) {
  struct Case {
    const char* address;
    const char* engine;
  };
  const Case cases[] = {
      // The local origin, with and without its default port written, keeps path and query.
      {"http://tavik.localhost/", "app-asset://tavik.localhost/"},
      {"http://tavik.localhost:80/index.html?server=1#x",
       "app-asset://tavik.localhost/index.html?server=1#x"},
      // Another port, https, or another host are ordinary network addresses.
      {"http://tavik.localhost:8080/", "http://tavik.localhost:8080/"},
      {"https://tavik.localhost/", "https://tavik.localhost/"},
      {"http://other.localhost/", "http://other.localhost/"},
      {"http://127.0.0.1:8899/app", "http://127.0.0.1:8899/app"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_address(c.address);
    ASSERT_TRUE(parsed.ok()) << c.address;
    EXPECT_EQ(engine_address(HOST, *parsed), c.engine) << c.address;
  }
}

// Only the asset scheme's own host is a page the backend served; it alone is translated.
TEST(LocalAddress, EngineAddressesComeBackCanonical) {
  struct Case {
    const char* engine;
    const char* canonical;
    bool served;
  };
  const Case cases[] = {
      {"app-asset://tavik.localhost/index.html?server=1",
       "http://tavik.localhost/index.html?server=1", true},
      // An Origin header has no path.
      {"app-asset://tavik.localhost", "http://tavik.localhost", true},
      // A host that merely begins with the local name, or another port, stays as it is.
      {"app-asset://tavik.localhost.evil/", "app-asset://tavik.localhost.evil/", false},
      {"app-asset://tavik.localhost:81/", "app-asset://tavik.localhost:81/", false},
      // The canonical origin arriving from the network is a network document.
      {"http://tavik.localhost", "http://tavik.localhost", false},
      {"http://127.0.0.1:8899", "http://127.0.0.1:8899", false},
      {"null", "null", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical_address(HOST, c.engine), c.canonical) << c.engine;
    EXPECT_EQ(is_asset_address(HOST, c.engine), c.served) << c.engine;
  }
}

}  // namespace
}  // namespace platform::gtk
