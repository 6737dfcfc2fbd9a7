#include "src/downloads.h"

namespace tavik {

void expect_download(PendingDownload& pending, const std::string& name) {
  platform::replace_shared_value(pending.announced_name, std::optional<std::string>(name));
}

bool handle_download(const platform::AppHandle& app, platform::DownloadEvent& event) {
  (void)app;
  (void)event;
  return true;
}

}  // namespace tavik
