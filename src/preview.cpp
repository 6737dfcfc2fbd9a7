#include "src/preview.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/modules/opener/opener.h"
#include "platform/runtime/debug_log.h"
#include "platform/runtime/window.h"
#include "src/company_server.h"
#include "src/navigation.h"

namespace tavik {
namespace {

bool is_previewable(const platform::AppHandle& app, const platform::ParsedAddress& address) {
  // The company server first, so its own scheme and port count, plain http included.
  if (is_company_server(app, address)) return true;
  return address.scheme() == "https" && is_service_host(address.hostname());
}

// Replaces the page without a new history entry; the address is written as a JSON string so no
// character of it can end the literal.
std::string preview_script(const platform::ParsedAddress& address) {
  return "location.replace(" + nlohmann::json(std::string(address.href())).dump() + ")";
}

}  // namespace

void open_preview(const platform::AppHandle& app, const std::string& url) {
  auto address = platform::parse_address(url);
  if (!address || !is_previewable(app, *address)) return;
  if (const auto preview = platform::find_window_by_label(app, PREVIEW_WINDOW_LABEL)) {
    platform::drop_failure("point the preview at the address",
                           platform::run_page_script(*preview, preview_script(*address)));
    platform::drop_failure("show the preview", platform::reveal_window(*preview));
    platform::drop_failure("bring the preview to the front",
                           platform::bring_window_to_front(*preview));
    return;
  }
  platform::drop_failure("open the preview window",
                         platform::create_preview_window(
                             app, platform::PreviewWindowSettings{
                                      std::string(PREVIEW_WINDOW_LABEL), std::move(*address),
                                      std::string(PREVIEW_WINDOW_TITLE), PREVIEW_INNER_SIZE}));
}

void open_external(const platform::AppHandle& app, const std::string& url) {
  if (is_handed_to_system(url)) {
    platform::drop_failure("hand an address to the system",
                           platform::hand_to_system_handler(app, url));
  }
}

}  // namespace tavik
