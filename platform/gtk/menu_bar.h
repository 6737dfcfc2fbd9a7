// The application menu as GTK menu bars: one per window, rebuilt whenever the page changes the
// application menu; activating an item (click or accelerator) reaches the menu event handler.
#pragma once

#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {

// Puts the current application menu (if the page set one) above the window's web view. UI thread.
void attach_menu_bar(GtkBackend& backend, ViewRecord& record);

// The menu commands the page builds its menu with.
void register_menu_commands(GtkBackend& backend, PlatformCommandRegistry& registry);

}  // namespace platform::gtk
