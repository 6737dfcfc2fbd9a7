// Downloads of window "main": the name the page announced, where the file goes, and the notice
// when it has arrived.
#pragma once

#include <cstddef>
#include <cstdint>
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

// One download of window "main" between its start and its finish: the cleaned name taken at the
// start, and the destination reserved for it once it has one.
struct DownloadUnderWay {
  std::uint64_t id = 0;
  std::string name;
  std::filesystem::path path;  // empty until the destination stage
};

// Shared state, registered on the first download: the downloads under way, so two downloads of one
// name that start together never get the same path.
struct ReservedDownloads {
  platform::SharedValue<std::vector<DownloadUnderWay>> under_way;
};

// How many numbered names (" (1)" …) are tried before a download is given up: a folder full of
// one name is a failed download, never an endless search.
inline constexpr unsigned MAX_NAME_NUMBER = 9999;

// Command expect_download (UI thread): the next download of window "main" takes this name (an
// empty one included), replacing an announcement no download has used.
void expect_download(PendingDownload& pending, const std::string& name);

// The raw name made a single plain file name: the nine characters other systems forbid in names
// and U+0000, which no name here can hold, become "_", White_Space and then dots go at both ends,
// and nothing left gives "받은 파일". Pure.
std::string clean_download_name(std::string_view raw);

// The file name for counter `number` (0: the plain name; n: "stem (n).ext", split at the last
// "."), no longer than `longest` bytes: a longer one loses the end of its stem at a character
// boundary and keeps its extension and counter; when the extension leaves no room it is cut with
// the rest. Pure.
std::string numbered_file_name(std::string_view name, unsigned number, std::size_t longest);

// `folder` joined with the first numbered_file_name from 0 to MAX_NAME_NUMBER that `taken` does
// not report, or none when all are taken. Pure but for `taken`.
std::optional<std::filesystem::path> first_free_path(
    const std::filesystem::path& folder, std::string_view name, std::size_t longest,
    const std::function<bool(const std::filesystem::path&)>& taken);

// Download handler of window "main". At the start (UI thread) it takes the announced name (or the
// address's last segment) and cleans it; at the destination stage (a worker thread) it writes a
// free path in the Downloads folder (else the temporary folder) as the destination, answering
// false when no free name is left; at a successful finish (UI thread) it posts the completion
// notice.
bool handle_download(const platform::AppHandle& app, platform::DownloadEvent& event);

}  // namespace tavik
