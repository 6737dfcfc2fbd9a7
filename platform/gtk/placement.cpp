// Reading and applying window placements for the window-state module.
#include "platform/gtk/placement.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform::gtk {

// Position and size come from the toolkit, but maximized and fullscreen come from the record's own
// flags. A window with show_pending set counts as visible, so a window still waiting for its first
// page is saved as shown.
WindowPlacement read_placement(const ViewRecord& record) {
  WindowPlacement placement;
  gint x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(record.window, &x, &y);
  gtk_window_get_size(record.window, &width, &height);
  placement.x = x;
  placement.y = y;
  // A negative side becomes 0 before the unsigned cast, so it can never wrap to a huge size.
  placement.width = static_cast<std::uint32_t>(std::max(width, 0));
  placement.height = static_cast<std::uint32_t>(std::max(height, 0));
  placement.maximized = record.maximized;
  placement.fullscreen = record.fullscreen;
  placement.visible = record.show_pending || gtk_widget_get_visible(GTK_WIDGET(record.window));
  placement.decorated = gtk_window_get_decorated(record.window);
  return placement;
}

namespace {

// The toolkit's own limit on a window's side.
constexpr std::int64_t LARGEST_SIDE = 32767;

// Works in 64 bits, so x + width cannot overflow int. Returns 0 when the rectangles only touch or
// do not meet. Example: area 0,0 1920x1080 and window 1800,100 400x300 give (1920-1800)*(400-100)
// = 36000.
std::int64_t overlap(const ScreenArea& area, std::int64_t x, std::int64_t y, std::int64_t width,
                     std::int64_t height) {
  const std::int64_t left = std::max<std::int64_t>(area.x, x);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{area.x} + area.width, x + width);
  const std::int64_t top = std::max<std::int64_t>(area.y, y);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{area.y} + area.height, y + height);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// Returns one work area per monitor, in display order. main_monitor is the primary's index, or 0
// when no monitor is primary.
std::vector<ScreenArea> monitor_work_areas(GdkDisplay* display, std::size_t& main_monitor) {
  std::vector<ScreenArea> areas;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  main_monitor = 0;
  const int monitors = gdk_display_get_n_monitors(display);
  for (int i = 0; i < monitors; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle work_area;
    gdk_monitor_get_workarea(monitor, &work_area);
    // Read before push_back, so it equals the index the new entry gets.
    if (monitor == primary) main_monitor = areas.size();
    areas.push_back({work_area.x, work_area.y, work_area.width, work_area.height});
  }
  return areas;
}

}  // namespace

ScreenArea fit_on_monitors(const WindowPlacement& placement, std::span<const ScreenArea> work_areas,
                           std::size_t main_monitor) {
  // A width of 0 becomes 1 and an oversized one becomes 32767, so the later division and clamps
  // always see a real size.
  const std::int64_t width = std::clamp<std::int64_t>(placement.width, 1, LARGEST_SIDE);
  const std::int64_t height = std::clamp<std::int64_t>(placement.height, 1, LARGEST_SIDE);
  if (work_areas.empty()) {
    return {placement.x, placement.y, static_cast<int>(width), static_cast<int>(height)};
  }
  // An out-of-range main_monitor falls back to 0. The strict > below keeps the first monitor with
  // the largest overlap, and the main one is used only when every overlap is 0.
  std::size_t chosen = main_monitor < work_areas.size() ? main_monitor : 0;
  std::int64_t best = 0;
  for (std::size_t i = 0; i < work_areas.size(); ++i) {
    const std::int64_t shared = overlap(work_areas[i], placement.x, placement.y, width, height);
    if (shared > best) {
      best = shared;
      chosen = i;
    }
  }
  const ScreenArea& area = work_areas[chosen];
  // At least 1, so a monitor reporting an empty work area still gives usable bounds.
  const std::int64_t area_width = std::max(area.width, 1);
  const std::int64_t area_height = std::max(area.height, 1);
  const std::int64_t fitted_width = std::min(width, area_width);
  const std::int64_t fitted_height = std::min(height, area_height);
  std::int64_t x = placement.x;
  std::int64_t y = placement.y;
  if (best == 0) {
    // Off every monitor (a screen that is gone): centred on the main one.
    x = area.x + (area_width - fitted_width) / 2;
    // Example: area 0,0 1920x1080 with a window of 800x600 centres it at 560,240.
    y = area.y + (area_height - fitted_height) / 2;
  }
  // fitted_width is at most area_width, so the upper bound is never below the lower one. Example:
  // x=1800 with width 400 on a 1920-wide area becomes 1520.
  x = std::clamp<std::int64_t>(x, area.x, area.x + area_width - fitted_width);
  y = std::clamp<std::int64_t>(y, area.y, area.y + area_height - fitted_height);
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(fitted_width),
          static_cast<int>(fitted_height)};
}

// Sets size and position first, then decoration, then both window states. Each state is set or
// cleared explicitly, so nothing from the current window survives.
void apply_placement(ViewRecord& record, const WindowPlacement& placement) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(record.window));
  std::size_t main_monitor = 0;
  const std::vector<ScreenArea> work_areas = monitor_work_areas(display, main_monitor);
  const ScreenArea fitted = fit_on_monitors(placement, work_areas, main_monitor);
  gtk_window_resize(record.window, fitted.width, fitted.height);
  gtk_window_move(record.window, fitted.x, fitted.y);
  gtk_window_set_decorated(record.window, placement.decorated);
  if (placement.maximized) {
    gtk_window_maximize(record.window);
  } else {
    gtk_window_unmaximize(record.window);
  }
  if (placement.fullscreen) {
    gtk_window_fullscreen(record.window);
  } else {
    gtk_window_unfullscreen(record.window);
  }
  // A window still waiting for its first page is shown when that page is ready.
  if (placement.visible) {
    if (!record.show_pending) gtk_widget_show(GTK_WIDGET(record.window));
  } else {
    // Cleared so the window is not shown later, when its first page becomes ready.
    record.show_pending = false;
    gtk_widget_hide(GTK_WIDGET(record.window));
  }
}

}  // namespace platform::gtk
