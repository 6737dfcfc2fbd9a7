// The preview window and addresses opened outside the shell.
#pragma once

#include <string>

#include "platform/runtime/app_handle.h"

namespace tavik {

// Command open_preview (UI thread).
void open_preview(const platform::AppHandle& app, const std::string& url);

// Command open_external (UI thread).
void open_external(const platform::AppHandle& app, const std::string& url);

}  // namespace tavik
