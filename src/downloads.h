// Downloads of window "main": the name the page announced, where the file goes, and the notice
// when it has arrived.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/shared_value.h"
#include "platform/runtime/window_types.h"

namespace tavik {

// Shared state: the name announced for the next download of window "main".
struct PendingDownload {
  platform::SharedValue<std::optional<std::string>> announced_name;
};

// One destination handed to a download that has not finished yet.
struct ReservedDownload {
  std::filesystem::path path;
  std::string source;  // the download's address, to release it when no path is reported
};

// Shared state, registered on the first download: the destinations of downloads under way, so two
// downloads of one name that start together never get the same path.
struct ReservedDownloads {
  platform::SharedValue<std::vector<ReservedDownload>> reserved;
};

// Command expect_download (UI thread): the next download of window "main" takes this name (an
// empty one included), replacing an announcement no download has used.
void expect_download(PendingDownload& pending, const std::string& name);

// The raw name made a single plain file name: the nine characters other systems forbid in names
// become "_", White_Space and then dots go at both ends, and nothing left gives "받은 파일". Pure.
std::string clean_download_name(std::string_view raw);

// `folder` joined with `name`, or with "stem (n).ext" for the first n from 1 that `taken` does
// not report. Pure but for `taken`.
std::filesystem::path first_free_path(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& taken);

// Download handler of window "main" (UI thread). At the start it takes the announced name (or the
// address's last segment), cleans it and writes a free path in the Downloads folder (else the
// temporary folder) as the destination; at a successful finish it posts the completion notice.
// Answers true to both.
bool handle_download(const platform::AppHandle& app, platform::DownloadEvent& event);

}  // namespace tavik
