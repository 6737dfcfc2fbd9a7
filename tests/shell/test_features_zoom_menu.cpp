// Zoom along the ladder, the file "zoom" and its restoring at start, and the menu items.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/runtime/files.h"
#include "platform/runtime/shared_value.h"
#include "src/home.h"
#include "src/liveness.h"
#include "src/menu_events.h"
#include "src/zoom.h"
#include "tests/shell/features_fixture.h"

namespace tavik {
namespace {

using namespace std::chrono_literals;
using test::FeaturesFixture;
using test::ShellFixture;

std::string zoom_script(std::string_view text) {
  return "window.__tavikZoom && window.__tavikZoom(" + std::string(text) + ")";
}

std::optional<double> zoom_factor(const platform::AppHandle& app) {
  const auto zoom = platform::find_shared_state<ZoomLevel>(app);
  if (!zoom) return std::nullopt;
  return platform::copy_shared_value(zoom->zoom_factor);
}

// The file's bytes as they are, valid UTF-8 or not.
std::optional<std::string> zoom_file(ShellFixture& shell) {
  std::ifstream file(shell.data_folder() / "zoom", std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The file once a worker has written `text` to it and has no more to write, or as it is when that
// does not come about.
std::optional<std::string> written_zoom_file(FeaturesFixture& f, std::string_view text) {
  f.backend().run_ui_tasks_until([&] {
    const auto zoom = platform::find_shared_state<ZoomLevel>(f.app());
    return zoom_file(f.shell()) == text && !platform::copy_shared_value(zoom->file_queue).writing;
  });
  return zoom_file(f.shell());
}

TEST(ZoomText, ShortestDecimalThatReadsBack) {
  const std::vector<std::string> expected = {"0.67", "0.75", "0.8", "0.9",  "1",
                                             "1.1",  "1.25", "1.5", "1.75", "2"};
  for (std::size_t i = 0; i < ZOOM_LEVELS.size(); ++i)
    EXPECT_EQ(zoom_text(ZOOM_LEVELS[i]), expected[i]);
  EXPECT_EQ(zoom_text(1.2500001), "1.2500001");
  EXPECT_EQ(ZOOM_LEVELS[DEFAULT_ZOOM_INDEX], 1.0);
}

// Each menu item from a starting factor: the view's zoom, the page's hook, ZoomLevel and the file.
TEST(ZoomMenu, StepsAlongTheLadderAndStopsAtItsEnds) {
  struct Case {
    double from;
    const char* item;
    double to;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "zoom_in", 1.1, "1.1"},     {1.1, "zoom_in", 1.25, "1.25"},
      {1.0, "zoom_out", 0.9, "0.9"},    {0.9, "zoom_out", 0.8, "0.8"},
      {2.0, "zoom_in", 2.0, "2"},        // the top end applies 2.0 again, with every effect
      {0.67, "zoom_out", 0.67, "0.67"},  // and so does the bottom end
      {1.75, "zoom_reset", 1.0, "1"},   {1.0, "zoom_reset", 1.0, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " from " + zoom_text(c.from));
    FeaturesFixture f;
    apply_zoom(f.app(), c.from);
    const std::size_t scripts_before = f.window().scripts.size();
    f.backend().activate_menu_item(c.item);
    const auto main = f.window();
    EXPECT_DOUBLE_EQ(main.zoom, c.to);
    ASSERT_EQ(main.scripts.size(), scripts_before + 1);
    EXPECT_EQ(main.scripts.back(), zoom_script(c.text));
    EXPECT_EQ(zoom_factor(f.app()), c.to);
    EXPECT_EQ(written_zoom_file(f, c.text), c.text);
  }
}

// The file as the next start finds it: the factor restored and whether the view's zoom is set.
TEST(RestoreZoom, ReadsTheFileOnceAtStart) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no file
    double factor;
    double view_zoom;
  };
  const Case cases[] = {
      {"white space around", " 1.5\n", 1.5, 1.5},
      {"a sign", "+1.75", 1.75, 1.75},
      {"letters after the number", "1.5abc", 1.0, 1.0},
      {"letters only", "abc", 1.0, 1.0},
      {"infinity", "inf", 1.0, 1.0},
      {"empty", "", 1.0, 1.0},
      {"missing", std::nullopt, 1.0, 1.0},
      {"not valid UTF-8", std::string("1.5\xff"), 1.0, 1.0},
      {"no level", "1.3", 1.0, 1.0},
      {"an exponent, equal to 1", "1e0", 1.0, 1.0},
      {"near a level: kept as read", "1.2500001", 1.2500001, 1.2500001},
      {"near 1.0: kept, the view untouched", "1.0000005", 1.0000005, 1.0},
      {"negative", "-1.5", 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FeaturesFixture f([&](ShellFixture& shell) {
      if (c.file) {
        ASSERT_TRUE(platform::make_directories(shell.data_folder()));
        ASSERT_TRUE(platform::write_text_file(shell.data_folder() / "zoom", *c.file));
      }
    });
    EXPECT_EQ(zoom_factor(f.app()), c.factor);
    EXPECT_EQ(f.window().zoom, c.view_zoom);
    EXPECT_TRUE(f.window().scripts.empty()) << "no zoom script at start";
    EXPECT_EQ(zoom_file(f.shell()), c.file ? std::optional(*c.file) : std::nullopt)
        << "the file is not rewritten";
  }
}

TEST(RestoreZoom, FactorNearALevelStepsFromThatLevel) {
  for (const auto& [item, to, text] :
       {std::tuple{"zoom_in", 1.5, "1.5"}, std::tuple{"zoom_out", 1.1, "1.1"}}) {
    FeaturesFixture f([](ShellFixture& shell) {
      ASSERT_TRUE(platform::make_directories(shell.data_folder()));
      ASSERT_TRUE(platform::write_text_file(shell.data_folder() / "zoom", "1.2500001"));
    });
    f.backend().activate_menu_item(item);
    EXPECT_EQ(zoom_factor(f.app()), to) << item;
    EXPECT_EQ(written_zoom_file(f, text), text) << item;
  }
}

// Steps faster than the disk: the file ends at the last factor, whatever the worker skipped.
TEST(ZoomMenu, QuickStepsLeaveTheLastFactorInTheFile) {
  FeaturesFixture f;
  for (const char* item : {"zoom_in", "zoom_in", "zoom_out", "zoom_in", "zoom_in", "zoom_in"}) {
    f.backend().activate_menu_item(item);
  }
  EXPECT_EQ(zoom_factor(f.app()), 1.75);
  EXPECT_EQ(written_zoom_file(f, "1.75"), "1.75");
}

TEST(ZoomMenu, WithMainClosedTheStateAndFileStillChange) {
  FeaturesFixture f;
  f.backend().close_window("main");
  f.backend().run_ui_tasks();
  f.backend().activate_menu_item("zoom_in");
  EXPECT_EQ(zoom_factor(f.app()), 1.1);
  EXPECT_EQ(written_zoom_file(f, "1.1"), "1.1");
  // Reload and the server chooser need the window and do nothing.
  f.backend().activate_menu_item("reload");
  f.backend().activate_menu_item("server_switch");
  EXPECT_TRUE(f.window().loads.empty());
}

TEST(MenuEvents, OnlyTheFiveExactIdentifiers) {
  FeaturesFixture f;
  for (const char* id : {"Reload", "RELOAD", "zoom-in", "zoom_in ", " zoom_out", "Zoom_Reset",
                         "server-switch", "server_switch ", "", "zoom"}) {
    f.backend().activate_menu_item(id);
  }
  const auto main = f.window();
  EXPECT_TRUE(main.loads.empty());
  EXPECT_TRUE(main.scripts.empty());
  EXPECT_EQ(main.zoom, 1.0);
  EXPECT_FALSE(zoom_file(f.shell()));
}

// The menu reload goes where reload_target says, restarts the watchdog's silence with no probe
// pending, leaves the automatic-reload limit alone and writes nothing.
TEST(MenuEvents, ReloadRestartsTheSilence) {
  FeaturesFixture f;
  f.backend().set_view_address("main", "https://tavik.app/app/room");
  (void)f.shell().call("alive", {}, "main", "https://tavik.app");
  auto liveness = platform::get_shared_state<Liveness>(f.app());
  f.advance(31s);
  run_watchdog_cycle(f.app());
  ASSERT_TRUE(platform::copy_shared_value(liveness->probe_sent));
  f.advance(20s);

  ::testing::internal::CaptureStderr();
  f.backend().activate_menu_item("reload");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(f.loads(), std::vector<std::string>{"https://tavik.app/app/room"});
  EXPECT_FALSE(platform::copy_shared_value(liveness->probe_sent));
  EXPECT_EQ(platform::copy_shared_value(liveness->last_answer), f.now());
  EXPECT_FALSE(platform::copy_shared_value(liveness->last_reload));
  EXPECT_TRUE(platform::copy_shared_value(liveness->answered_once));

  // The probe that would have reloaded is gone: the next cycles neither reload nor probe early.
  f.advance(30s);
  run_watchdog_cycle(f.app());
  f.backend().run_ui_tasks();
  EXPECT_EQ(f.loads().size(), 1u);
  EXPECT_EQ(f.scripts_equal_to(LIVENESS_PROBE_SCRIPT), 1u);
}

TEST(MenuEvents, ServerSwitchShowsTheServerFormEvenWithAServer) {
  FeaturesFixture f(
      [](ShellFixture& shell) { shell.write_server_file("https://corp.example.com/"); });
  ASSERT_EQ(f.shell().server(), "https://corp.example.com/");
  f.backend().activate_menu_item("server_switch");
  EXPECT_EQ(f.loads(), std::vector<std::string>{"http://tavik.localhost/index.html?server=1"});
  EXPECT_EQ(f.window().current_address, "http://tavik.localhost/index.html?server=1");
  EXPECT_EQ(f.shell().server(), "https://corp.example.com/");
}

}  // namespace
}  // namespace tavik
