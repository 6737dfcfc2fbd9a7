/*
 * Lets pages open web, mail and phone addresses with the system's default handler.
 * open_url_command reads the url argument and admits only the listed schemes through is_openable.
 * It then passes the address to hand_to_system_handler, which is also public and calls the
 * backend.
 */
#include "platform/modules/opener/opener.h"

#include "platform/runtime/app_core.h"
#include "platform/runtime/command_request.h"
#include "platform/runtime/fatal.h"

namespace platform {
namespace {

// The schemes the opener's own command accepts from a page; anything else could start a program.
bool is_openable(std::string_view address) {
  auto parsed = parse_address(address);
  // An address that cannot be parsed is refused, as is any scheme not listed, such as "file".
  if (!parsed) return false;
  const std::string_view scheme = parsed->scheme();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

void open_url_command(CommandRequest request) {
  auto url = read_named_argument(request, request.command, "url");
  if (!url) {
    answer_command(request, url.error());
    return;
  }
  if (!is_openable(*url)) {
    answer_command(request, Error{"The address is not one the opener may open."});
    return;
  }
  auto opened = hand_to_system_handler(request.app, *url);
  if (!opened) {
    answer_command(request, opened.error());
    return;
  }
  answer_command(request, nlohmann::json());
}

}  // namespace

ShellModule enable_system_opener() {
  ShellModule module;
  module.name = std::string(OPENER_MODULE);
  module.commands.emplace_back(std::string(OPENER_MODULE) + ":open_url", open_url_command);
  return module;
}

Result<void> hand_to_system_handler(const AppHandle& app, std::string_view address) {
  if (!is_module_attached(app, OPENER_MODULE)) {
    fatal("an address was handed to the system opener, but the opener module is not attached");
  }
  return core_of(app).backend->open_with_system_handler(std::string(address));
}

}  // namespace platform
