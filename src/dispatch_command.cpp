#include "src/dispatch_command.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "src/company_server.h"
#include "src/downloads.h"
#include "src/liveness.h"
#include "src/notifications.h"
#include "src/preview.h"
#include "src/updates.h"

namespace tavik {
namespace {

using platform::CommandRequest;

// Each server takes its command's inputs in order; the first that fails answers the page and the
// body does not run.
using CommandServer = void (*)(CommandRequest& request);

void answer_null(CommandRequest& request) {
  platform::answer_command(request, nlohmann::json(nullptr));
}

void serve_alive(CommandRequest& request) {
  auto liveness = platform::bind_state_argument<Liveness>(request);
  if (!liveness) {
    platform::answer_command(request, liveness.error());
    return;
  }
  alive(**liveness, platform::caller_app_handle(request));
  answer_null(request);
}

void serve_set_badge(CommandRequest& request) {
  const auto window = platform::window_of_caller(request);
  auto count = platform::read_integer_argument(request, request.command, "count");
  if (!count) {
    platform::answer_command(request, count.error());
    return;
  }
  // A window that closed meanwhile has no badge to change.
  if (window) set_badge(*window, *count);
  answer_null(request);
}

void serve_notify_msg(CommandRequest& request) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  auto title = platform::read_named_argument(request, request.command, "title");
  if (!title) {
    platform::answer_command(request, title.error());
    return;
  }
  auto body = platform::read_named_argument(request, request.command, "body");
  if (!body) {
    platform::answer_command(request, body.error());
    return;
  }
  notify_msg(app, *title, *body);
  answer_null(request);
}

void serve_set_server(CommandRequest& request) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  auto url = platform::read_named_argument(request, request.command, "url");
  if (!url) {
    platform::answer_command(request, url.error());
    return;
  }
  auto answer = set_server(app, *url);
  if (!answer) {
    platform::answer_command(request, answer.error());
    return;
  }
  platform::answer_command(request, nlohmann::json(std::move(*answer)));
}

template <void (*Body)(const platform::AppHandle&, const std::string&)>
void serve_url_command(CommandRequest& request) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  auto url = platform::read_named_argument(request, request.command, "url");
  if (!url) {
    platform::answer_command(request, url.error());
    return;
  }
  Body(app, *url);
  answer_null(request);
}

void serve_expect_download(CommandRequest& request) {
  auto pending = platform::bind_state_argument<PendingDownload>(request);
  if (!pending) {
    platform::answer_command(request, pending.error());
    return;
  }
  auto name = platform::read_named_argument(request, request.command, "name");
  if (!name) {
    platform::answer_command(request, name.error());
    return;
  }
  expect_download(**pending, *name);
  answer_null(request);
}

// The bodies answer the request themselves.
template <void (*Body)(CommandRequest)>
void serve_whole_request(CommandRequest& request) {
  Body(std::move(request));
}

// Runs on the platform's workers, never awaited and never cancelled; the body answers when done.
template <void (*Body)(CommandRequest)>
void serve_as_task(CommandRequest& request) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  (void)platform::start_command_task(
      app, [request = std::move(request)]() mutable { Body(std::move(request)); });
}

struct ShellCommand {
  std::string_view name;
  CommandServer serve;
};

constexpr std::array<ShellCommand, 11> SHELL_COMMANDS = {{
    {"alive", serve_alive},
    {"set_badge", serve_set_badge},
    {"notify_msg", serve_notify_msg},
    {"set_server", serve_set_server},
    {"get_server", serve_whole_request<get_server>},
    {"clear_server", serve_whole_request<clear_server>},
    {"open_preview", serve_url_command<open_preview>},
    {"open_external", serve_url_command<open_external>},
    {"expect_download", serve_expect_download},
    {"update_check", serve_as_task<update_check>},
    {"update_install", serve_as_task<update_install>},
}};

}  // namespace

std::array<std::string_view, 11> shell_command_names() {
  std::array<std::string_view, 11> names;
  std::transform(SHELL_COMMANDS.begin(), SHELL_COMMANDS.end(), names.begin(),
                 [](const ShellCommand& command) { return command.name; });
  return names;
}

bool dispatch_command(platform::CommandRequest request) {
  const auto found =
      std::find_if(SHELL_COMMANDS.begin(), SHELL_COMMANDS.end(),
                   [&](const ShellCommand& command) { return command.name == request.command; });
  if (found == SHELL_COMMANDS.end()) {
    platform::decline_unknown_command(std::move(request));
    return false;
  }
  found->serve(request);
  return true;
}

}  // namespace tavik
