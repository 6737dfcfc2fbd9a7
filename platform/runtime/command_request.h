// Page command requests as the platform hands them to the shell's command handler and to the
// platform's own command handlers, and the operations that read and answer them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/task.h"
#include "platform/runtime/window.h"
#include "platform/url/address.h"

namespace platform {

// The answer to one page command: a JSON value resolves the page's promise, an error rejects it
// with the error's text.
using CommandAnswer = Result<nlohmann::json>;

// Answers the page once. Move-only; a responder dropped without an answer rejects the page's call
// with a text saying that the command was dropped unanswered, or, when it is dropped by an
// exception leaving its handler or task, that the command failed; no promise is left pending.
class CommandResponder {
 public:
  using Reply = std::function<void(CommandAnswer answer)>;

  CommandResponder() = default;
  CommandResponder(std::string command, Reply reply);
  CommandResponder(CommandResponder&& other) noexcept;
  CommandResponder& operator=(CommandResponder&& other) noexcept;
  CommandResponder(const CommandResponder&) = delete;
  CommandResponder& operator=(const CommandResponder&) = delete;
  ~CommandResponder();

  // Sends the answer; false (and nothing sent) when this responder has answered already or holds
  // no reply. Any thread.
  bool answer(CommandAnswer answer);
  bool answered() const { return !reply_; }

 private:
  std::string command_;
  Reply reply_;
};

// One page command. Move-only; whoever holds it answers it once.
struct CommandRequest {
  std::string command;        // the command key as the page sent it
  nlohmann::json arguments;   // the value the page passed; an object for well-formed calls
  std::string webview_label;  // the calling web view
  std::string window_label;   // the window that hosts it
  WindowId window_id = 0;
  ParsedAddress caller;  // the caller's origin (or page address) as the engine attests it
  AppHandle app;
  CommandResponder responder;
};

// Answers the request (resolve with a JSON value, or reject with an error's text). Only the first
// answer reaches the page; later ones are ignored and reported false. Any thread.
bool answer_command(CommandRequest& request, nlohmann::json value);
bool answer_command(CommandRequest& request, Error error);
bool answer_command(CommandRequest& request, CommandAnswer answer);

// The text under `key`: a JSON string (empty allowed). Fails with the invalid-argument text, which
// names the key, the command and the reason (arguments not an object, key missing, wrong type).
[[nodiscard]] Result<std::string> read_named_argument(const CommandRequest& request,
                                                      std::string_view command,
                                                      std::string_view key);

// The integer under `key`: a JSON number written without fraction or exponent and within the
// signed 64-bit range (5.0, 1e3 and 2^63 are refused). Fails like read_named_argument.
[[nodiscard]] Result<std::int64_t> read_integer_argument(const CommandRequest& request,
                                                         std::string_view command,
                                                         std::string_view key);

// The registered shared state of type T, or the state-not-registered rejection.
std::string state_not_registered_text(std::string_view type_name);
template <class T>
[[nodiscard]] Result<std::shared_ptr<T>> bind_state_argument(const CommandRequest& request) {
  auto state = find_shared_state<T>(request.app);
  if (!state) {
    return Error{state_not_registered_text(shared_state_type_name(std::type_index(typeid(T)))),
                 ErrorKind::not_found};
  }
  return state;
}

// The application handle of the request. Never fails.
inline AppHandle caller_app_handle(const CommandRequest& request) {
  return share_app_handle(request.app);
}

// The window that hosts the calling web view, or none when it has closed meanwhile.
std::optional<Window> window_of_caller(const CommandRequest& request);

// Releases a request whose name no handler serves: the page's call is rejected with the
// not-found text, which names the command.
void decline_unknown_command(CommandRequest request);

// The platform's rejection texts, each naming the command.
std::string not_found_text(std::string_view command);
std::string not_allowed_text(std::string_view command);
std::string not_available_text(std::string_view command);
std::string dropped_text(std::string_view command);
std::string failed_text(std::string_view command);

// A handle to a started command task. Dropping it leaves the task running; nothing cancels it.
struct CommandTaskHandle {
  std::uint64_t task_number = 0;
};

// Runs `task` on the application's small pool of worker threads and returns at once. Tasks run
// in the order started when a worker is free; any number may run at a time up to the pool size.
// Take the handle out of a request before moving the request into the task: the order in which
// arguments are evaluated is unspecified.
CommandTaskHandle start_command_task(const AppHandle& app, Task task);

}  // namespace platform
