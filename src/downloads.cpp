#include "src/downloads.h"

#include <algorithm>
#include <utility>

#include "platform/modules/notifications/notifications.h"
#include "platform/runtime/debug_log.h"
#include "platform/runtime/files.h"
#include "platform/url/address.h"
#include "src/company_server.h"

namespace tavik {
namespace {

constexpr std::string_view FALLBACK_FILE_NAME = "받은 파일";
constexpr std::string_view DOWNLOAD_DONE_TITLE = "내려받기 완료";
constexpr std::string_view DOWNLOAD_DONE_BODY = "— 다운로드 폴더에 저장했어요";
constexpr std::string_view UNNAMED_FILE = "파일";

// Characters that Windows forbids in file names, and U+0000, which no file name here can hold; the
// solidus, reverse solidus and colon among them also keep a name from reaching another folder.
constexpr std::string_view FORBIDDEN_NAME_CHARACTERS{"\"*/:<>?\\|\0", 10};

// Placing one reservation never needs more tries than there are downloads starting at once.
constexpr int MAX_RESERVATION_TRIES = 64;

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

bool is_reserved(const std::vector<DownloadUnderWay>& under_way,
                 const std::filesystem::path& path) {
  return std::any_of(under_way.begin(), under_way.end(),
                     [&](const DownloadUnderWay& entry) { return entry.path == path; });
}

std::vector<DownloadUnderWay>::iterator find_download(std::vector<DownloadUnderWay>& under_way,
                                                      std::uint64_t id) {
  return std::find_if(under_way.begin(), under_way.end(),
                      [&](const DownloadUnderWay& entry) { return entry.id == id; });
}

// The start (UI thread): the announcement is taken here, before any response, so a download that
// fails early still uses it up.
void start_download(const platform::AppHandle& app, const platform::DownloadEvent& event) {
  DownloadUnderWay download{event.id, clean_download_name(raw_download_name(app, event)), {}};
  auto locked = platform::lock_shared_value(reserved_downloads(app)->under_way);
  locked->push_back(std::move(download));
}

// A destination no file and no other download under way has, reserved for this download until it
// ends; none when no free name is left or the download has ended meanwhile. The existence checks
// run without the lock; the reservation is made only if nobody took the path meanwhile.
std::optional<std::filesystem::path> reserve_destination(ReservedDownloads& reservations,
                                                         const std::filesystem::path& folder,
                                                         const platform::DownloadEvent& event) {
  const std::uint64_t id = event.id;
  std::string name;
  {
    auto locked = platform::lock_shared_value(reservations.under_way);
    const auto found = find_download(*locked, id);
    if (found == locked->end()) return std::nullopt;
    name = found->name;
  }
  const std::size_t longest_on_disk = platform::longest_file_name(folder);
  const std::size_t longest =
      longest_on_disk - std::min(longest_on_disk - 1, event.partial_suffix_length);
  for (int tries = 0; tries < MAX_RESERVATION_TRIES; ++tries) {
    const auto reserved = platform::copy_shared_value(reservations.under_way);
    auto path = first_free_path(folder, name, longest, [&](const std::filesystem::path& candidate) {
      return is_reserved(reserved, candidate) || platform::path_exists(candidate);
    });
    if (!path) return std::nullopt;
    auto locked = platform::lock_shared_value(reservations.under_way);
    if (is_reserved(*locked, *path)) continue;
    const auto found = find_download(*locked, id);
    if (found == locked->end()) return std::nullopt;
    found->path = *path;
    return path;
  }
  return std::nullopt;
}

// The destination stage (a worker thread): every call here may wait on the file system.
bool choose_destination(const platform::AppHandle& app, platform::DownloadEvent& event) {
  const std::filesystem::path folder =
      platform::resolve_downloads_folder(app).value_or(platform::temp_folder());
  auto path = reserve_destination(*reserved_downloads(app), folder, event);
  if (!path) return false;
  event.destination = std::move(*path);
  return true;
}

// UTF-8 text cut to at most `size` bytes without splitting a character.
std::string_view cut_at_character(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

void finish_download(const platform::AppHandle& app, const platform::DownloadEvent& event) {
  {
    auto locked = platform::lock_shared_value(reserved_downloads(app)->under_way);
    if (const auto found = find_download(*locked, event.id); found != locked->end()) {
      locked->erase(found);
    }
  }
  if (!event.success) return;
  const std::string file_name =
      platform::path_leaf_name(event.destination).value_or(std::string(UNNAMED_FILE));
  auto notice = platform::prepare_desktop_notice(app, std::string(DOWNLOAD_DONE_TITLE),
                                                 file_name + " " + std::string(DOWNLOAD_DONE_BODY));
  if (notice) {
    platform::drop_failure("announce the finished download",
                           platform::post_desktop_notice(std::move(*notice)));
  }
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

std::string numbered_file_name(std::string_view name, unsigned number, std::size_t longest) {
  const auto dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  std::string_view stem = has_extension ? name.substr(0, dot) : name;
  std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
  const std::string counter = number == 0 ? std::string() : " (" + std::to_string(number) + ")";
  if (stem.size() + counter.size() + extension.size() > longest) {
    const std::size_t fixed = counter.size() + extension.size();
    stem = cut_at_character(stem, fixed < longest ? longest - fixed : 0);
    // The stem keeps at least one character; an extension that leaves no room for it is cut
    // with the rest of the name.
    if (stem.empty()) {
      stem = cut_at_character(name, longest - std::min(longest, counter.size()));
      extension = {};
    }
  }
  return std::string(stem) + counter + std::string(extension);
}

std::optional<std::filesystem::path> first_free_path(
    const std::filesystem::path& folder, std::string_view name, std::size_t longest,
    const std::function<bool(const std::filesystem::path&)>& taken) {
  for (unsigned number = 0; number <= MAX_NAME_NUMBER; ++number) {
    std::filesystem::path candidate =
        platform::join_path(folder, numbered_file_name(name, number, longest));
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

bool handle_download(const platform::AppHandle& app, platform::DownloadEvent& event) {
  switch (event.stage) {
    case platform::DownloadStage::started:
      start_download(app, event);
      return true;
    case platform::DownloadStage::destination:
      return choose_destination(app, event);
    case platform::DownloadStage::finished:
      finish_download(app, event);
      return true;
  }
  return true;
}

}  // namespace tavik
