// Routing the engine's downloads. UI thread.
#pragma once

#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {

// Downloads of a window with a download handler go to it (start, on the UI thread, as the download
// begins; destination, on a worker thread, where the handler picks the path or cancels; finish, on
// the UI thread, where it hears the outcome); the others keep the engine's defaults (the Downloads
// folder, the suggested name, never overwriting). Called once when the backend is attached.
void install_download_routing(GtkBackend& backend);

}  // namespace platform::gtk
