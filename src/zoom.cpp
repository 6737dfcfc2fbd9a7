#include "src/zoom.h"

namespace tavik {

void restore_zoom(const platform::AppHandle& app, const platform::Window& main_window) {
  (void)app;
  (void)main_window;
}

}  // namespace tavik
