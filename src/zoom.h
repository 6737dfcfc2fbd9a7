// The zoom factor of window "main", kept between runs.
#pragma once

#include "platform/runtime/app_handle.h"
#include "platform/runtime/window.h"

namespace tavik {

// Setup step (UI thread): registers ZoomLevel and applies the saved factor to window "main".
void restore_zoom(const platform::AppHandle& app, const platform::Window& main_window);

}  // namespace tavik
