// Notifications, the badge dot, the preview window and addresses handed to the system.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/debug_log.h"
#include "src/notifications.h"
#include "src/preview.h"
#include "tests/shell/features_fixture.h"

namespace tavik {
namespace {

using test::FeaturesFixture;
using test::ShellFixture;

// Reads the alpha byte of the RGBA pixel at (x, y). The index is (y * width + x) * 4 + 3, so x=15,
// y=2 in a 32-wide image gives (64 + 15) * 4 + 3 = 319. Widening y to std::size_t first keeps the
// product out of 32-bit arithmetic.
std::uint8_t alpha_at(const platform::PixelImage& image, std::uint32_t x, std::uint32_t y) {
  return image.pixels[(std::size_t{y} * image.width + x) * 4 + 3];
}

TEST(BadgeDot, AntiAliasedDiscOfRadiusFourteenAndAHalf) {
  const platform::PixelImage image = badge_dot_image();
  ASSERT_EQ(image.width, 32u);
  ASSERT_EQ(image.height, 32u);
  // Four bytes per pixel, R, G, B, A: 32 * 32 * 4 = 4096.
  ASSERT_EQ(image.pixels.size(), 4096u);
  int opaque = 0, clear = 0, between = 0;
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      // Every pixel carries the same colour bytes 240, 82, 61, even the fully clear ones, so only
      // alpha shapes the disc.
      const std::size_t at = (std::size_t{y} * 32 + x) * 4;
      EXPECT_EQ(image.pixels[at], 240);
      EXPECT_EQ(image.pixels[at + 1], 82);
      EXPECT_EQ(image.pixels[at + 2], 61);
      const std::uint8_t a = alpha_at(image, x, y);
      (a == 255 ? opaque : a == 0 ? clear : between)++;
      // Symmetric about both middle lines and both diagonals.
      EXPECT_EQ(a, alpha_at(image, 31 - x, y));
      EXPECT_EQ(a, alpha_at(image, x, 31 - y));
      EXPECT_EQ(a, alpha_at(image, y, x));
      EXPECT_EQ(a, alpha_at(image, 31 - y, 31 - x));
      // The outer two rows and columns (0, 1, 30, 31) stay fully transparent.
      if (x < 2 || x > 29 || y < 2 || y > 29) {
        EXPECT_EQ(a, 0) << x << "," << y;
      }
    }
  }
  // The three counts add up to all 1024 pixels: 560 + 376 + 88.
  EXPECT_EQ(opaque, 560);
  EXPECT_EQ(clear, 376);
  EXPECT_EQ(between, 88);
  // Row 2 is the first row with any coverage. Its ten values are mirrored around x = 15.5 and peak
  // at 252, never 255, so even the top edge's middle is partly covered.
  const std::array<int, 10> row2 = {68, 141, 196, 233, 252, 252, 233, 196, 141, 68};
  for (std::uint32_t x = 0; x < 32; ++x) {
    // Columns 11 to 20 take row2[x - 11], so x=15 reads row2[4] = 252. Every other column in this
    // row must be 0.
    EXPECT_EQ(alpha_at(image, x, 2), x >= 11 && x <= 20 ? row2[x - 11] : 0) << x;
  }
  EXPECT_EQ(alpha_at(image, 15, 2), 252);
  EXPECT_EQ(alpha_at(image, 15, 15), 255);
  EXPECT_EQ(alpha_at(image, 1, 15), 0);
}

// Copies the window's overlay pixels into a vector so they can be compared with EXPECT_EQ. A
// window without an overlay gives an empty vector, which never equals the dot's bytes.
std::vector<std::uint8_t> overlay_bytes(FeaturesFixture& f, std::string_view label) {
  const auto overlay = f.window(label).overlay;
  if (!overlay) return {};
  return {overlay->pixels.begin(), overlay->pixels.end()};
}

// The dot goes on the calling page's window only; any positive count gives the same dot.
TEST(SetBadge, DotOnTheCallersWindowForAPositiveCount) {
  FeaturesFixture f;
  const auto dot = badge_dot_image();
  const std::vector<std::uint8_t> dot_bytes(dot.pixels.begin(), dot.pixels.end());
  // Sends set_badge as if from the page in the given window, and expects null whatever the count.
  auto badge = [&](std::int64_t count, std::string_view window) {
    auto call = f.shell().call("set_badge", {{"count", count}}, window);
    EXPECT_EQ(ShellFixture::answer_text(*call), "null");
  };
  badge(0, "main");  // removing a dot that is not there still answers null
  EXPECT_FALSE(f.window().overlay);
  badge(1, "main");
  EXPECT_EQ(overlay_bytes(f, "main"), dot_bytes);
  badge(99, "main");
  EXPECT_EQ(overlay_bytes(f, "main"), dot_bytes);

  (void)f.shell().call("open_preview", {{"url", "https://tavik.app/p"}});
  // The preview gets its own dot and loses it again. overlay_changes counts both changes, and
  // main's dot is untouched.
  badge(5, "preview");
  badge(-5, "preview");
  EXPECT_FALSE(f.window("preview").overlay);
  EXPECT_EQ(f.window("preview").overlay_changes, 2);
  EXPECT_EQ(overlay_bytes(f, "main"), dot_bytes);
  badge(-5, "main");
  EXPECT_FALSE(f.window().overlay);
}

TEST(NotifyMsg, TextsUnchangedAndTheCallNeverWaitsForTheService) {
  FeaturesFixture f;
  // A notification service that hangs: the page's call is answered all the same.
  f.backend().hold_notices(true);
  auto call = f.shell().call("notify_msg", {{"title", ""}, {"body", ""}});
  EXPECT_EQ(ShellFixture::answer_text(*call), "null");
  call = f.shell().call("notify_msg", {{"title", " 새 메시지 "}, {"body", "안녕\n하세요"}});
  EXPECT_EQ(ShellFixture::answer_text(*call), "null");
  EXPECT_TRUE(f.backend().notices().empty());
  f.backend().hold_notices(false);
  ASSERT_TRUE(f.backend().wait_for_notices(2));
  const auto notices = f.backend().notices();
  // Texts arrive exactly as sent: empty strings, surrounding spaces and the newline are all kept.
  EXPECT_EQ(notices[0].title, "");
  EXPECT_EQ(notices[0].body, "");
  EXPECT_EQ(notices[1].title, " 새 메시지 ");
  EXPECT_EQ(notices[1].body, "안녕\n하세요");

  // A failing service is dropped: the page still gets null.
  f.backend().set_notices_failing(true);
  call = f.shell().call("notify_msg", {{"title", "t"}, {"body", "b"}});
  EXPECT_EQ(ShellFixture::answer_text(*call), "null");
}

// With the debug log asked for, a failure the shell drops leaves one line naming its step and kind,
// and nothing of what the page sent; without it, nothing. The page's answer is the same either way.
TEST(DebugLog, RecordsDroppedFailuresOnlyWhenAsked) {
  // Runs once with TAVIK_DEBUG_LOG set and once without, each time on a fresh fixture whose
  // environment is set by the callback before the shell starts.
  for (const bool asked : {true, false}) {
    FeaturesFixture f([&](ShellFixture& shell) {
      if (asked) shell.environment()["TAVIK_DEBUG_LOG"] = "1";
    });
    // Making window "main" fail turns set_server's page load into a failure the shell drops.
    f.backend().set_window_failing("main", true);
    ::testing::internal::CaptureStderr();
    auto call = f.shell().call("set_server", {{"url", "https://corp.example:8443/?token=s3cret"}});
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // The page is answered with the server's origin only. The query and its token appear neither
    // here nor in the logged line.
    EXPECT_EQ(ShellFixture::answer_text(*call), "\"https://corp.example:8443\"") << asked;
    EXPECT_EQ(logged,
              asked ? "debug: dropped failure: load the company server's page (failed)\n" : "");
  }
  // Turns the debug log off after the loop so it does not carry into later tests.
  platform::enable_debug_log(false);
}

// Counts the backend's windows labelled "preview"; each comparison adds 1 or 0.
std::size_t preview_windows(FeaturesFixture& f) {
  std::size_t count = 0;
  for (const auto& record : f.backend().windows()) count += record.settings.label == "preview";
  return count;
}

// Which addresses open the preview window, with and without a company server remembered.
TEST(OpenPreview, ServiceHostsOverHttpsAndTheCompanyServersOrigin) {
  struct Case {
    std::optional<std::string> server;  // the file "server" at start
    std::string url;
    std::optional<std::string> opened;  // the start address, or none when ignored
  };
  const Case cases[] = {
      {std::nullopt, "https://tavik.app/share/1?x=2#y", "https://tavik.app/share/1?x=2#y"},
      {std::nullopt, "https://cdn.tavik.app:8443/a", "https://cdn.tavik.app:8443/a"},
      {std::nullopt, "https://WWW.TAVIK.APP", "https://www.tavik.app/"},
      {std::nullopt, "http://tavik.app/share/1", std::nullopt},
      {std::nullopt, "https://tavik.app.evil.example/", std::nullopt},
      {std::nullopt, "https://accounts.google.com/", std::nullopt},
      {std::nullopt, "/share/1", std::nullopt},
      {std::nullopt, "", std::nullopt},
      {"http://corp.example:8080", "http://corp.example:8080/app/doc",
       "http://corp.example:8080/app/doc"},
      {"http://corp.example:8080", "http://corp.example:9090/app/doc", std::nullopt},
      {"http://corp.example:8080", "https://corp.example:8080/", std::nullopt},
      {"http://corp.example:8080", "https://tavik.app/x", "https://tavik.app/x"},
  };
  // Each case gets a fresh fixture, so the "server" file is written before the shell reads it at
  // start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    FeaturesFixture f([&](ShellFixture& shell) {
      if (c.server) shell.write_server_file(*c.server);
    });
    auto call = f.shell().call("open_preview", {{"url", c.url}});
    EXPECT_EQ(ShellFixture::answer_text(*call), "null");
    // The window is opened by a UI task, so those tasks must run before the windows are counted.
    f.backend().run_ui_tasks();
    if (!c.opened) {
      EXPECT_EQ(preview_windows(f), 0u);
      continue;
    }
    // Only the service hosts over https and the remembered server's exact scheme, host and port
    // open the window. A host that merely begins with the service's name does not, and neither
    // does http to the service host.
    ASSERT_EQ(preview_windows(f), 1u);
    const auto preview = f.window("preview");
    EXPECT_EQ(preview.settings.start_address.href(), *c.opened);
    EXPECT_EQ(preview.settings.title, "타빅 미리보기");
    EXPECT_EQ(preview.settings.inner_size, (platform::LogicalSize{980, 740}));
    // The preview window has no navigation filter and no download handler.
    EXPECT_FALSE(preview.settings.navigation_filter);
    EXPECT_FALSE(preview.settings.download_handler);
  }
}

TEST(OpenPreview, ReusesTheOpenWindow) {
  FeaturesFixture f;
  (void)f.shell().call("open_preview", {{"url", "https://tavik.app/first"}});
  f.backend().set_window_iconic("preview", true);
  (void)f.shell().call("open_preview", {{"url", "https://WWW.Tavik.app"}});
  (void)f.shell().call("open_preview", {{"url", "https://tavik.app/a\"b</script>"}});
  EXPECT_EQ(preview_windows(f), 1u);
  const auto preview = f.window("preview");
  // A reused window is navigated by location.replace, not opened again. The quote and < are
  // percent-escaped (%22, %3C), so the address cannot end the script's string literal.
  EXPECT_EQ(preview.scripts, (std::vector<std::string>{
                                 "location.replace(\"https://www.tavik.app/\")",
                                 "location.replace(\"https://tavik.app/a%22b%3C/script%3E\")",
                             }));
  // Each of the two reuses reveals the window and brings it to the front once; a minimised one
  // stays minimised.
  EXPECT_EQ(preview.reveals, 2);
  EXPECT_EQ(preview.fronts, 2);
  EXPECT_EQ(preview.restores, 0) << "a minimised preview window is not restored";
  EXPECT_TRUE(preview.focused);
}

TEST(OpenExternal, ThreePrefixesExactlyAsSent) {
  FeaturesFixture f;
  const std::vector<std::string> sent = {"mailto:team@tavik.app",
                                         "MAILTO:team@tavik.app",
                                         "HTTPS://tavik.app",
                                         "http://",
                                         " https://tavik.app",
                                         "https://a b\t",
                                         "ftp://tavik.app",
                                         "/relative",
                                         "",
                                         "https:/one-slash",
                                         "javascript:alert(1)"};
  for (const std::string& url : sent) {
    auto call = f.shell().call("open_external", {{"url", url}});
    EXPECT_EQ(ShellFixture::answer_text(*call), "null") << url;
  }
  EXPECT_EQ(f.backend().opened_addresses(),
            (std::vector<std::string>{"mailto:team@tavik.app", "http://", "https://a b\t"}));
}

}  // namespace
}  // namespace tavik
