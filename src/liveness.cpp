#include "src/liveness.h"

#include <chrono>

namespace tavik {

void alive(Liveness& liveness, const platform::AppHandle& app) {
  (void)app;
  platform::replace_shared_value(liveness.answered_once, true);
}

void handle_window_event(const platform::Window& window, const platform::WindowEvent& event) {
  (void)window;
  (void)event;
}

void run_liveness_watchdog(platform::AppHandle app) {
  (void)app;
  for (;;) platform::pause_thread(std::chrono::seconds(5));
}

void start_liveness_watchdog(const platform::AppHandle& app) { (void)app; }

}  // namespace tavik
