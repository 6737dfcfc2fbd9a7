/*
 * Maps each page command's exact name to a server function through a fixed table and runs that
 * server. Each server reads its inputs with read_inputs, which stops at the first failing reader
 * and answers the page with its error, then runs the body and answers null or the body's result.
 * Three adapter templates handle bodies of other shapes: bodies that take the app and a url,
 * bodies that answer the request themselves, and update commands started as detached tasks on the
 * platform's workers. dispatch_command searches the table from the start and declines any name it
 * does not find.
 */
#include "src/dispatch_command.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <type_traits>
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

// The value an input reader gives when it succeeds.
template <class Reader>
using InputOf = typename std::invoke_result_t<const Reader&, CommandRequest&>::value_type;

// The values of a command's inputs, each read by one reader in order, or none once the first that
// fails has answered the page with its error (the later ones are not read).
template <class... Readers>
std::optional<std::tuple<InputOf<Readers>...>> read_inputs(CommandRequest& request,
                                                           const Readers&... readers) {
  // A tuple of optionals lets the slots be filled one at a time without the input types needing
  // default constructors.
  std::tuple<std::optional<InputOf<Readers>>...> values;
  const auto read_all = [&]<std::size_t... I>(std::index_sequence<I...>) {
    const auto read_one = [&](auto& value, const auto& reader) {
      auto input = reader(request);
      if (!input) {
        platform::answer_command(request, input.error());
        return false;
      }
      value.emplace(std::move(input).value());
      return true;
    };
    // The && fold runs left to right and stops at the first false, so readers after a failure
    // never run. Example: notify_msg with "title" missing answers with title's error and never
    // reads "body".
    return (read_one(std::get<I>(values), readers) && ...);
  };
  if (!read_all(std::index_sequence_for<Readers...>{})) return std::nullopt;
  // After a successful fold every slot is filled, so each one is dereferenced and moved into a
  // plain tuple.
  return std::apply([](auto&... value) { return std::make_tuple(std::move(*value)...); }, values);
}

// Input readers: a text, an integer, or a registered shared state.
auto text_input(std::string_view key) {
  // Captures the key as a view; every key passed in this file is a string literal, so the view
  // outlives the lambda.
  return [key](CommandRequest& request) {
    return platform::read_named_argument(request, request.command, key);
  };
}
auto integer_input(std::string_view key) {
  return [key](CommandRequest& request) {
    return platform::read_integer_argument(request, request.command, key);
  };
}
template <class State>
auto state_input() {
  // The bound value is dereferenced by the servers (*liveness, *pending) to reach the shared
  // state.
  return [](CommandRequest& request) { return platform::bind_state_argument<State>(request); };
}

void answer_null(CommandRequest& request) {
  platform::answer_command(request, nlohmann::json(nullptr));
}

void serve_alive(CommandRequest& request) {
  if (auto inputs = read_inputs(request, state_input<Liveness>())) {
    auto& [liveness] = *inputs;
    alive(*liveness, platform::caller_app_handle(request));
    answer_null(request);
  }
}

void serve_set_badge(CommandRequest& request) {
  // The window is looked up before the inputs are read; if it is gone, the count is still read and
  // the request is answered null.
  const auto window = platform::window_of_caller(request);
  if (auto inputs = read_inputs(request, integer_input("count"))) {
    auto& [count] = *inputs;
    // A window that closed meanwhile has no badge to change.
    if (window) set_badge(*window, count);
    answer_null(request);
  }
}

void serve_notify_msg(CommandRequest& request) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  if (auto inputs = read_inputs(request, text_input("title"), text_input("body"))) {
    auto& [title, body] = *inputs;
    notify_msg(app, title, body);
    answer_null(request);
  }
}

void serve_set_server(CommandRequest& request) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  if (auto inputs = read_inputs(request, text_input("url"))) {
    auto& [url] = *inputs;
    // An error goes back as-is; a success goes back as a JSON string holding the origin's text.
    auto answer = set_server(app, url);
    if (!answer) {
      platform::answer_command(request, answer.error());
      return;
    }
    platform::answer_command(request, nlohmann::json(std::move(*answer)));
  }
}

// The body gets the caller's app handle and the url; the request is answered null whatever the
// body does.
template <void (*Body)(const platform::AppHandle&, const std::string&)>
void serve_url_command(CommandRequest& request) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  if (auto inputs = read_inputs(request, text_input("url"))) {
    auto& [url] = *inputs;
    Body(app, url);
    answer_null(request);
  }
}

void serve_expect_download(CommandRequest& request) {
  // PendingDownload is bound before "name", so a failed binding answers the page before the name
  // is read.
  if (auto inputs = read_inputs(request, state_input<PendingDownload>(), text_input("name"))) {
    auto& [pending, name] = *inputs;
    expect_download(*pending, name);
    answer_null(request);
  }
}

// The bodies answer the request themselves.
template <void (*Body)(CommandRequest)>
void serve_whole_request(CommandRequest& request) {
  // The request is moved into Body; the CommandRequest& in dispatch_command must not be used after
  // this returns.
  Body(std::move(request));
}

// Runs on the platform's workers, never awaited and never cancelled; the body answers when done.
template <void (*Body)(CommandRequest)>
void serve_as_task(CommandRequest& request) {
  // The app handle is taken before the request is moved into the task, and the handle of the
  // started task is discarded.
  const platform::AppHandle app = platform::caller_app_handle(request);
  (void)platform::start_command_task(
      app, [request = std::move(request)]() mutable { Body(std::move(request)); });
}

struct ShellCommand {
  std::string_view name;
  CommandServer serve;
};

// The size 11 must match shell_command_names and the header's arrays; adding a command means
// changing all three.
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

// Names are copied in table order.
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
  // Only exact, case-sensitive matches count; anything else is handed to the platform's decline.
  if (found == SHELL_COMMANDS.end()) {
    platform::decline_unknown_command(std::move(request));
    return false;
  }
  // The server takes the request by reference and may move out of it, so the request is not
  // touched after this call.
  found->serve(request);
  return true;
}

}  // namespace tavik
