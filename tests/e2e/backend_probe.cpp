// A small program on the real backend for the scenarios whose effects the backend produces itself:
// the platform assembled with the program's descriptor and a handful of plain command bodies,
// so the backend's badge, notices, opener, preview window, downloads, menu and load recovery can
// be driven from a page. It opens TAVIK_DEV_URL in window "main".
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "boot/embedded_assets.h"
#include "descriptor/build_app_descriptor.h"
#include "platform/modules/notifications/notifications.h"
#include "platform/modules/opener/opener.h"
#include "platform/runtime/app_builder.h"
#include "platform/runtime/command_request.h"
#include "platform/runtime/window.h"

namespace {

using namespace platform;

// A red square for the badge.
PixelImage badge_image() {
  // 16 × 16 pixels at 4 bytes each. Every pixel gets red 230 and alpha 255, and green and blue
  // stay 0 from the vector's zero fill.
  std::vector<std::uint8_t> pixels(16 * 16 * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 230;
    pixels[i + 3] = 255;
  }
  return PixelImage(16, 16, std::move(pixels));
}

// std::endl flushes, so each event line is written out as soon as it happens.
void say(const std::string& line) { std::cout << line << std::endl; }

// Every known command answers null, whatever its side effect did, and the side effects' results
// are discarded. Unknown commands are declined. It returns true for every request.
bool handle_command(CommandRequest request) {
  const AppHandle app = caller_app_handle(request);
  if (request.command == "get_server") {
    answer_command(request, nlohmann::json(nullptr));
  } else if (request.command == "set_badge") {
    auto count = read_integer_argument(request, "set_badge", "count");
    auto window = window_of_caller(request);
    // If the count or the caller's window is missing, the overlay is left alone but the request is
    // still answered. A count above 0 shows the red square; 0 or less clears it with an empty
    // badge.
    if (count && window) {
      std::optional<PixelImage> badge;
      if (*count > 0) badge = badge_image();
      (void)set_taskbar_overlay(*window, badge);
    }
    answer_command(request, nlohmann::json(nullptr));
  } else if (request.command == "notify_msg") {
    auto title = read_named_argument(request, "notify_msg", "title");
    auto body = read_named_argument(request, "notify_msg", "body");
    if (title && body) {
      // The notice is posted only when both arguments were read and preparing it succeeded.
      if (auto notice = prepare_desktop_notice(app, *title, *body)) {
        (void)post_desktop_notice(std::move(*notice));
      }
    }
    answer_command(request, nlohmann::json(nullptr));
  } else if (request.command == "open_external") {
    if (auto url = read_named_argument(request, "open_external", "url")) {
      (void)hand_to_system_handler(app, *url);
    }
    answer_command(request, nlohmann::json(nullptr));
  } else if (request.command == "open_preview") {
    auto url = read_named_argument(request, "open_preview", "url");
    // A missing url and an unparsable one end up in the same failed result, so neither opens a
    // window.
    auto address = url ? parse_address(*url) : Result<ParsedAddress>(Error{"no url"});
    if (address) {
      // Created from the UI thread while it serves this request: queued, never waited for.
      (void)create_preview_window(app, {"preview", *address, "preview", {980, 740}});
    }
    answer_command(request, nlohmann::json(nullptr));
  } else {
    decline_unknown_command(std::move(request));
  }
  return true;
}

}  // namespace

int main() {
  // Without the start address there is nothing to open, so the program exits with status 2 before
  // building anything.
  const char* dev_url = std::getenv("TAVIK_DEV_URL");
  if (!dev_url) {
    std::cerr << "set TAVIK_DEV_URL" << std::endl;
    return 2;
  }
  AppBuilder builder = create_app_builder();
  attach_shell_module(builder, enable_desktop_notices());
  attach_shell_module(builder, enable_system_opener());
  install_command_handler(builder, handle_command);
  // The item is printed before acting. Only "reload" reloads window "main", with the start address
  // read from the environment again.
  install_menu_event_handler(builder, [](const AppHandle& app, std::string_view item) {
    say("menu " + std::string(item));
    auto main_window = find_window_by_label(app, "main");
    auto home = parse_address(std::getenv("TAVIK_DEV_URL"));
    if (item == "reload" && main_window && home) (void)load_address(*main_window, *home);
  });
  // Only focus_gained events are printed; every other window event is ignored.
  install_window_event_handler(builder, [](const Window& window, const WindowEvent& event) {
    if (event.kind == WindowEventKind::focus_gained) say("focus " + window.label);
  });
  // An unparsable start address, or a failure to create the window, is returned as the hook's
  // error.
  install_startup_hook(builder, [](const AppHandle& app) -> Result<void> {
    auto start = parse_address(std::getenv("TAVIK_DEV_URL"));
    if (!start) return start.error();
    MainViewWindowSettings settings;
    settings.label = "main";
    settings.title = "타빅";
    settings.start_address = *start;
    settings.inner_size = {1360, 860};
    // The started stage is accepted as is. The destination stage keeps the suggested folder and
    // adds a "main-" prefix to the name, so a suggested a.pdf in /tmp becomes /tmp/main-a.pdf.
    // Every other stage is reported as finished.
    install_download_handler(settings, [](DownloadEvent& event) {
      if (event.stage == DownloadStage::started) return true;
      if (event.stage == DownloadStage::destination) {
        event.destination = event.destination.parent_path() / ("main-" + event.suggested_name);
        say("download started " + event.destination.string());
      } else {
        say(std::string("download finished ") + (event.success ? "ok " : "failed ") +
            event.destination.string());
      }
      return true;
    });
    auto window = create_main_view_window(app, std::move(settings));
    if (!window) return window.error();
    return {};
  });
  auto app = assemble_application(std::move(builder),
                                  tavik::build_app_descriptor(tavik::embedded_asset_table()));
  // Assembly failure prints the error text and exits with status 101.
  if (!app) {
    std::cerr << app.error().text << std::endl;
    return 101;
  }
  // The loop's result is not returned: reaching the end of main gives exit status 0.
  run_event_loop(*app);
}
