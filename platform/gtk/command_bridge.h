// The local pages on the asset scheme and the two channels by which pages send commands: the
// bridge scheme (normal) and the isolated-world message handler (for pages whose content-security
// policy blocks the fetch). Each channel attests the caller from the engine's own knowledge and
// hands the command to the runtime, whose grant check runs before anything else. UI thread.
#pragma once

#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {

// Registers the asset scheme (secure, CORS-enabled) and serves the asset table on it.
void register_asset_scheme(GtkBackend& backend);

// Registers the bridge scheme (secure, so https pages may reach it; CORS-enabled).
void register_bridge_scheme(GtkBackend& backend);

// Registers the fallback channel's message handler in the view's isolated world.
void connect_fallback_channel(GtkBackend& backend, ViewRecord& record);

}  // namespace platform::gtk
