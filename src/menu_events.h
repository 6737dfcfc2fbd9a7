// The application menu's items, built by the hosted page.
#pragma once

#include <string_view>

#include "platform/runtime/app_handle.h"

namespace tavik {

// Every activated menu item (UI thread).
void handle_menu_event(const platform::AppHandle& app, std::string_view item_id);

}  // namespace tavik
