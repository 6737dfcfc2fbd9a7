#include "src/downloads.h"

#include <algorithm>
#include <utility>

#include "platform/modules/notifications/notifications.h"
#include "platform/runtime/files.h"
#include "platform/url/address.h"
#include "src/company_server.h"

namespace tavik {
namespace {

constexpr std::string_view FALLBACK_FILE_NAME = "받은 파일";
constexpr std::string_view DOWNLOAD_DONE_TITLE = "내려받기 완료";
constexpr std::string_view DOWNLOAD_DONE_BODY = "— 다운로드 폴더에 저장했어요";
constexpr std::string_view UNNAMED_FILE = "파일";

// Characters that Windows forbids in file names; the solidus, reverse solidus and colon among them
// also keep a name from reaching another folder.
constexpr std::string_view FORBIDDEN_NAME_CHARACTERS = "\"*/:<>?\\|";

std::shared_ptr<ReservedDownloads> reserved_downloads(const platform::AppHandle& app) {
  if (auto found = platform::find_shared_state<ReservedDownloads>(app)) return found;
  (void)platform::add_shared_state_at_run_time(app, ReservedDownloads{});
  return platform::get_shared_state<ReservedDownloads>(app);
}

std::string raw_download_name(const platform::AppHandle& app,
                              const platform::DownloadEvent& event) {
  const auto pending = platform::get_shared_state<PendingDownload>(app);
  auto announced =
      platform::replace_shared_value(pending->announced_name, std::optional<std::string>());
  if (announced) return std::move(*announced);
  return platform::address_last_segment(event.source);
}

bool is_reserved(const std::vector<ReservedDownload>& reserved, const std::filesystem::path& path) {
  return std::any_of(reserved.begin(), reserved.end(),
                     [&](const ReservedDownload& entry) { return entry.path == path; });
}

// A destination no file and no download under way has, reserved until its download ends. The
// existence checks run without the lock; the reservation is made only if nobody took the path
// meanwhile.
std::filesystem::path reserve_destination(ReservedDownloads& reservations,
                                          const std::filesystem::path& folder,
                                          std::string_view name, std::string source) {
  for (;;) {
    const auto reserved = platform::copy_shared_value(reservations.reserved);
    std::filesystem::path path =
        first_free_path(folder, name, [&](const std::filesystem::path& candidate) {
          return is_reserved(reserved, candidate) || platform::path_exists(candidate);
        });
    auto locked = platform::lock_shared_value(reservations.reserved);
    if (is_reserved(*locked, path)) continue;
    locked->push_back(ReservedDownload{path, std::move(source)});
    return path;
  }
}

// The reservation of the download that ended: by its final path, else the oldest from its address.
void release_destination(ReservedDownloads& reservations, const platform::DownloadEvent& event) {
  const std::string source(event.source.href());
  auto locked = platform::lock_shared_value(reservations.reserved);
  auto found = std::find_if(locked->begin(), locked->end(), [&](const ReservedDownload& entry) {
    return !event.destination.empty() && entry.path == event.destination;
  });
  if (found == locked->end()) {
    found = std::find_if(locked->begin(), locked->end(),
                         [&](const ReservedDownload& entry) { return entry.source == source; });
  }
  if (found != locked->end()) locked->erase(found);
}

void start_download(const platform::AppHandle& app, platform::DownloadEvent& event) {
  const std::string name = clean_download_name(raw_download_name(app, event));
  const std::filesystem::path folder =
      platform::resolve_downloads_folder(app).value_or(platform::temp_folder());
  event.destination =
      reserve_destination(*reserved_downloads(app), folder, name, std::string(event.source.href()));
}

void finish_download(const platform::AppHandle& app, const platform::DownloadEvent& event) {
  release_destination(*reserved_downloads(app), event);
  if (!event.success) return;
  const std::string file_name =
      platform::path_leaf_name(event.destination).value_or(std::string(UNNAMED_FILE));
  auto notice = platform::prepare_desktop_notice(app, std::string(DOWNLOAD_DONE_TITLE),
                                                 file_name + " " + std::string(DOWNLOAD_DONE_BODY));
  if (notice) (void)platform::post_desktop_notice(std::move(*notice));
}

}  // namespace

void expect_download(PendingDownload& pending, const std::string& name) {
  platform::replace_shared_value(pending.announced_name, std::optional<std::string>(name));
}

std::string clean_download_name(std::string_view raw) {
  std::string replaced(raw);
  std::replace_if(
      replaced.begin(), replaced.end(),
      [](char c) { return FORBIDDEN_NAME_CHARACTERS.find(c) != std::string_view::npos; }, '_');
  std::string_view name = trim_white_space(replaced);
  // Dots go after the white space, and white space is not trimmed again.
  const auto first = name.find_first_not_of('.');
  if (first == std::string_view::npos) return std::string(FALLBACK_FILE_NAME);
  name = name.substr(first, name.find_last_not_of('.') - first + 1);
  return std::string(name);
}

std::filesystem::path first_free_path(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& taken) {
  std::filesystem::path candidate = platform::join_path(folder, name);
  const auto dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  const std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
  for (unsigned long long n = 1; taken(candidate); ++n) {
    candidate = platform::join_path(
        folder, std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension));
  }
  return candidate;
}

bool handle_download(const platform::AppHandle& app, platform::DownloadEvent& event) {
  if (event.stage == platform::DownloadStage::started) {
    start_download(app, event);
  } else {
    finish_download(app, event);
  }
  return true;
}

}  // namespace tavik
