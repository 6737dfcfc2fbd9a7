// A saved placement is fitted onto the monitors it lands on.
#include "platform/gtk/placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::gtk {
namespace {

WindowPlacement saved(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
  WindowPlacement placement;
  placement.x = x;
  placement.y = y;
  placement.width = width;
  placement.height = height;
  return placement;
}

TEST(FitOnMonitors, SizeAndPositionStayOnTheMonitor) {
  // Two monitors side by side; the first has a panel of 30 pixels at its top.
  const std::vector<ScreenArea> monitors = {{0, 30, 1920, 1050}, {1920, 0, 1280, 1024}};
  struct Case {
    WindowPlacement placement;
    ScreenArea fitted;
  };
  const Case cases[] = {
      // Already on screen: unchanged.
      {saved(100, 100, 800, 600), {100, 100, 800, 600}},
      // Larger than the work area it lands on: no larger than it, and inside it.
      {saved(0, 0, 40000, 24000), {0, 30, 1920, 1050}},
      {saved(10, 50, 4294967295u, 4294967295u), {0, 30, 1920, 1050}},
      // Mostly on the second monitor: fitted to that one.
      {saved(1800, 10, 1000, 2000), {1920, 0, 1000, 1024}},
      // Hanging over the edge: pulled back inside.
      {saved(1500, 900, 800, 600), {1120, 480, 800, 600}},
      {saved(-300, -300, 800, 600), {0, 30, 800, 600}},
      // Off every monitor: centred on the main one (the second here).
      {saved(-2147483647 - 1, 2147483647, 800, 600), {2160, 212, 800, 600}},
      // A size of zero is one pixel, not nothing.
      {saved(100, 100, 0, 0), {100, 100, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.placement.x << "," << c.placement.y << " "
                                    << c.placement.width << "x" << c.placement.height);
    EXPECT_EQ(fit_on_monitors(c.placement, monitors, 1), c.fitted);
  }
}

TEST(FitOnMonitors, WithoutMonitorsOnlyTheToolkitsLimitHolds) {
  EXPECT_EQ(fit_on_monitors(saved(5, 6, 40000, 0), {}, 0), (ScreenArea{5, 6, 32767, 1}));
}

}  // namespace
}  // namespace platform::gtk
