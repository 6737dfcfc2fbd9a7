// Building a window with its web view, and what the backend does for each window on the UI
// thread: window events, the navigation filter of main-frame loads and the window commands the
// page may call.
#pragma once

#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {

// Builds the toplevel window and its web view from the record's settings, connects every signal
// with the record as user data, and leaves both hidden. UI thread.
void build_window(GtkBackend& backend, ViewRecord& record);

// Shows the window once its first page can be drawn: when the load under way commits or fails, or
// after a second, whichever comes first; the window's own background stands in until the page
// draws. Until then a first draw would wait on a page process still starting. UI thread.
void show_when_ready(ViewRecord& record);

// Shows a window at once, ending the wait of show_when_ready. UI thread.
void show_now(ViewRecord& record);

// The drag-strip commands: start dragging and the maximise toggle.
void register_window_commands(GtkBackend& backend, PlatformCommandRegistry& registry);

}  // namespace platform::gtk
