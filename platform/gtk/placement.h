// Window placements for the window-state module. UI thread.
#pragma once

#include <cstddef>
#include <span>

#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {

// A rectangle of the screen in logical pixels.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// Where a saved placement goes, given the monitors' work areas: on the monitor it overlaps most,
// or centred on `main_monitor` when it overlaps none; never larger than that work area and wholly
// inside it, so a file from another screen (or a damaged one) cannot give a window nobody can
// reach. With no monitors the size is only kept within what the toolkit takes. Pure.
ScreenArea fit_on_monitors(const WindowPlacement& placement, std::span<const ScreenArea> work_areas,
                           std::size_t main_monitor);

// The window's placement now.
WindowPlacement read_placement(const ViewRecord& record);
// Applies a saved placement, fitted onto the display's monitors (fit_on_monitors).
void apply_placement(ViewRecord& record, const WindowPlacement& placement);

}  // namespace platform::gtk
