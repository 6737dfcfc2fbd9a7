// Desktop notifications and the taskbar badge.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/pixel_image.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/window.h"

namespace tavik {

// Command notify_msg (UI thread): posts a notification with the page's texts unchanged (empty
// allowed) and returns before it is shown; a failure is dropped.
void notify_msg(const platform::AppHandle& app, const std::string& title, const std::string& body);

// Command set_badge (UI thread): the badge dot on the calling page's window for a count of 1 or
// more, none below 1; the count itself is never shown. A failure is dropped.
void set_badge(const platform::Window& caller_window, std::int64_t count);

// The badge: a 32 x 32 anti-aliased red disc of radius 14.5 around (15.5, 15.5). Pure.
platform::PixelImage badge_dot_image();

}  // namespace tavik
