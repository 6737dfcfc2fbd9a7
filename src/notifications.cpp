#include "src/notifications.h"

namespace tavik {

void notify_msg(const platform::AppHandle& app, const std::string& title, const std::string& body) {
  (void)app;
  (void)title;
  (void)body;
}

void set_badge(const platform::Window& caller_window, std::int64_t count) {
  (void)caller_window;
  (void)count;
}

}  // namespace tavik
