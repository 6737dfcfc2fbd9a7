// Reading and applying window placements for the window-state module.
#include "platform/gtk/placement.h"

#include <algorithm>

namespace platform::gtk {

WindowPlacement read_placement(const ViewRecord& record) {
  WindowPlacement placement;
  gint x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(record.window, &x, &y);
  gtk_window_get_size(record.window, &width, &height);
  placement.x = x;
  placement.y = y;
  placement.width = static_cast<std::uint32_t>(std::max(width, 0));
  placement.height = static_cast<std::uint32_t>(std::max(height, 0));
  placement.maximized = record.maximized;
  placement.fullscreen = record.fullscreen;
  placement.visible = record.show_pending || gtk_widget_get_visible(GTK_WIDGET(record.window));
  placement.decorated = gtk_window_get_decorated(record.window);
  return placement;
}

namespace {

// True when some part of the rectangle lies on one of the display's monitors.
bool is_on_a_monitor(GdkDisplay* display, const GdkRectangle& area) {
  const int monitors = gdk_display_get_n_monitors(display);
  for (int i = 0; i < monitors; ++i) {
    GdkRectangle geometry;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
    if (gdk_rectangle_intersect(&geometry, &area, nullptr)) return true;
  }
  return false;
}

}  // namespace

void apply_placement(ViewRecord& record, const WindowPlacement& placement) {
  const int width = static_cast<int>(std::max<std::uint32_t>(placement.width, 1));
  const int height = static_cast<int>(std::max<std::uint32_t>(placement.height, 1));
  gtk_window_resize(record.window, width, height);
  GdkRectangle area{placement.x, placement.y, width, height};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(record.window));
  if (is_on_a_monitor(display, area)) {
    gtk_window_move(record.window, placement.x, placement.y);
  } else if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)
                                       ? gdk_display_get_primary_monitor(display)
                                       : gdk_display_get_monitor(display, 0)) {
    // A placement off every monitor (a screen that is gone) comes back to the main one.
    GdkRectangle geometry;
    gdk_monitor_get_geometry(primary, &geometry);
    gtk_window_move(record.window, geometry.x + std::max(0, (geometry.width - width) / 2),
                    geometry.y + std::max(0, (geometry.height - height) / 2));
  }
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
    record.show_pending = false;
    gtk_widget_hide(GTK_WIDGET(record.window));
  }
}

}  // namespace platform::gtk
