/*
 * Builds the texts the platform rejects page calls with, and the CommandResponder that answers a
 * page at most once. Every answer_command overload goes through CommandResponder::answer, which
 * moves the reply out before calling it, so a second answer finds no reply and returns false. A
 * responder destroyed unanswered rejects the call itself, as failed during exception unwinding and
 * as dropped otherwise. The argument readers share one lookup and report each bad argument with
 * one error text that names the key, the command and the reason.
 */
#include "platform/runtime/command_request.h"

#include <exception>
#include <limits>

#include "platform/runtime/app_core.h"

namespace platform {

// --- Texts -----------------------------------------------------------------------------------

std::string not_found_text(std::string_view command) {
  return "The command \"" + std::string(command) + "\" was not found.";
}

std::string not_allowed_text(std::string_view command) {
  return "The command \"" + std::string(command) + "\" is not allowed for this page.";
}

std::string not_available_text(std::string_view command) {
  return "The command \"" + std::string(command) + "\" is not available on this platform.";
}

std::string dropped_text(std::string_view command) {
  return "The command \"" + std::string(command) + "\" ended without an answer.";
}

std::string failed_text(std::string_view command) {
  return "The command \"" + std::string(command) + "\" failed.";
}

std::string state_not_registered_text(std::string_view type_name) {
  return "The state " + std::string(type_name) + " is not registered.";
}

namespace {

// For key "n", command "zoom" and reason "the key is missing" the text reads: Invalid argument "n"
// for command "zoom": the key is missing.
Error invalid_argument(std::string_view command, std::string_view key, std::string_view reason) {
  return Error{"Invalid argument \"" + std::string(key) + "\" for command \"" +
                   std::string(command) + "\": " + std::string(reason) + ".",
               ErrorKind::invalid_input};
}

// The value under `key`, or the invalid-argument error for a missing key or non-object arguments.
Result<const nlohmann::json*> argument_value(const CommandRequest& request,
                                             std::string_view command, std::string_view key) {
  if (!request.arguments.is_object()) {
    return invalid_argument(command, key, "the arguments are not a JSON object");
  }
  auto found = request.arguments.find(key);
  if (found == request.arguments.end()) return invalid_argument(command, key, "the key is missing");
  // The pointer points into request.arguments, so it stays valid only while the request and its
  // arguments are unchanged.
  return &*found;
}

}  // namespace

// --- Responder -----------------------------------------------------------------------------------

CommandResponder::CommandResponder(std::string command, Reply reply)
    : command_(std::move(command)), reply_(std::move(reply)) {}

CommandResponder::CommandResponder(CommandResponder&& other) noexcept
    : command_(std::move(other.command_)), reply_(std::move(other.reply_)) {
  // A moved-from std::function is left in an unspecified state; clearing it makes sure the
  // source's destructor sends no second reply.
  other.reply_ = nullptr;
}

CommandResponder& CommandResponder::operator=(CommandResponder&& other) noexcept {
  if (this != &other) {
    // A reply still pending here would otherwise be lost, so its page is rejected as dropped
    // before the new reply takes its place.
    if (reply_) reply_(Error{dropped_text(command_), ErrorKind::dropped});
    command_ = std::move(other.command_);
    reply_ = std::move(other.reply_);
    other.reply_ = nullptr;
  }
  return *this;
}

CommandResponder::~CommandResponder() {
  if (!reply_) return;
  // Dropped while an exception unwinds: the handler or task holding it failed.
  if (std::uncaught_exceptions() > 0) {
    reply_(Error{failed_text(command_), ErrorKind::failed});
  } else {
    reply_(Error{dropped_text(command_), ErrorKind::dropped});
  }
}

bool CommandResponder::answer(CommandAnswer answer) {
  if (!reply_) return false;
  // The reply is cleared before it is called, so an answer attempted from inside the reply already
  // sees this responder as answered.
  Reply reply = std::move(reply_);
  reply_ = nullptr;
  reply(std::move(answer));
  return true;
}

// --- Answers and arguments ---------------------------------------------------------------------

bool answer_command(CommandRequest& request, nlohmann::json value) {
  return request.responder.answer(CommandAnswer(std::move(value)));
}

bool answer_command(CommandRequest& request, Error error) {
  return request.responder.answer(CommandAnswer(std::move(error)));
}

bool answer_command(CommandRequest& request, CommandAnswer answer) {
  return request.responder.answer(std::move(answer));
}

Result<std::string> read_named_argument(const CommandRequest& request, std::string_view command,
                                        std::string_view key) {
  auto value = argument_value(request, command, key);
  if (!value) return value.error();
  if (!(*value)->is_string()) return invalid_argument(command, key, "the value is not a text");
  return (*value)->get_ref<const std::string&>();
}

Result<std::int64_t> read_integer_argument(const CommandRequest& request, std::string_view command,
                                           std::string_view key) {
  auto value = argument_value(request, command, key);
  if (!value) return value.error();
  const nlohmann::json& number = **value;
  // The JSON reader keeps the kind of number as written: a fraction or an exponent makes it a
  // float (5.0, 1e3), a non-negative integer is unsigned and a negative one signed.
  if (number.is_number_integer() && !number.is_number_unsigned()) {
    return number.get<std::int64_t>();
  }
  if (number.is_number_unsigned()) {
    const auto unsigned_value = number.get<std::uint64_t>();
    // 9223372036854775807 passes; 9223372036854775808 (2^63) is above the maximum and is refused.
    if (unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(unsigned_value);
    }
    return invalid_argument(command, key, "the number is outside the 64-bit integer range");
  }
  if (number.is_number_float()) {
    return invalid_argument(command, key, "the number is not an integer");
  }
  // Strings, booleans, null, arrays and objects end here.
  return invalid_argument(command, key, "the value is not an integer");
}

std::optional<Window> window_of_caller(const CommandRequest& request) {
  AppCore& core = core_of(request.app);
  // The lock is held for the whole scan, and the Window is built while it is held, so a window
  // closing on another thread cannot change the list mid-scan.
  std::lock_guard lock(core.windows_mutex);
  for (const OpenWindow& open : core.windows) {
    if (open.id == request.window_id) {
      return Window{share_app_handle(request.app), open.label, open.id};
    }
  }
  return std::nullopt;
}

void decline_unknown_command(CommandRequest request) {
  // The request is taken by value; answering here leaves its responder with no reply, so its
  // destructor adds no dropped rejection.
  request.responder.answer(Error{not_found_text(request.command), ErrorKind::not_found});
}

CommandTaskHandle start_command_task(const AppHandle& app, Task task) {
  // The handle only carries the number the task pool returned; it cannot cancel the task.
  return CommandTaskHandle{core_of(app).tasks.start(std::move(task))};
}

}  // namespace platform
