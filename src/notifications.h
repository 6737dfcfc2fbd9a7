// Desktop notifications and the taskbar badge.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/window.h"

namespace tavik {

// Command notify_msg (UI thread).
void notify_msg(const platform::AppHandle& app, const std::string& title, const std::string& body);

// Command set_badge (UI thread): the calling page's window.
void set_badge(const platform::Window& caller_window, std::int64_t count);

}  // namespace tavik
