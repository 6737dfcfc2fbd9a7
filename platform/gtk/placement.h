// Window placements for the window-state module. UI thread.
#pragma once

#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {

// The window's placement now.
WindowPlacement read_placement(const ViewRecord& record);
// Applies a saved placement; one that would lie off every monitor is moved back onto the main one.
void apply_placement(ViewRecord& record, const WindowPlacement& placement);

}  // namespace platform::gtk
