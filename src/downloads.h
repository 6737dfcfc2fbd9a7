// Downloads of window "main": the name the page announced and where the file goes.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/shared_value.h"
#include "platform/runtime/window_types.h"

namespace tavik {

// Shared state: the name announced for the next download of window "main".
struct PendingDownload {
  platform::SharedValue<std::optional<std::string>> announced_name;
};

// Command expect_download (UI thread).
void expect_download(PendingDownload& pending, const std::string& name);

// Download handler of window "main" (UI thread); false cancels a starting download.
bool handle_download(const platform::AppHandle& app, platform::DownloadEvent& event);

}  // namespace tavik
