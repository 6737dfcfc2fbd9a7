// Building a window with its web view, and what the backend does for each window on the UI
// thread: window events, the navigation filter of main-frame loads, downloads, placement and the
// window commands the page may call.
#pragma once

#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {

// Builds the toplevel window and its web view from the record's settings, connects every signal
// with the record as user data, and leaves both hidden. UI thread.
void build_window(GtkBackend& backend, ViewRecord& record);

// Routes the engine's downloads: those of a window with a download handler go to it; the others
// keep the engine's defaults. Called once when the backend is attached.
void install_download_routing(GtkBackend& backend);

// The window's placement now, and applying a saved one (moved back on screen when it would lie
// off every monitor). UI thread.
WindowPlacement read_placement(const ViewRecord& record);
void apply_placement(ViewRecord& record, const WindowPlacement& placement);

// The drag-strip commands: start dragging and the maximise toggle.
void register_window_commands(GtkBackend& backend, PlatformCommandRegistry& registry);

}  // namespace platform::gtk
