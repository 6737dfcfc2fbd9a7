#include "src/menu_events.h"

namespace tavik {

void handle_menu_event(const platform::AppHandle& app, std::string_view item_id) {
  (void)app;
  (void)item_id;
}

}  // namespace tavik
