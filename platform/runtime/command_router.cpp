// Every page command passes here, on the UI thread: the grant check first, then the platform's
// own handler for a platform command ("<module>:<command>") or the application's command handler.
#include <memory>

#include "platform/runtime/app_core.h"
#include "platform/runtime/command_request.h"
#include "platform/runtime/local_origin.h"
#include "platform/runtime/page_input.h"

namespace platform {
namespace {

bool is_platform_command(std::string_view key) { return key.find(':') != std::string_view::npos; }

// Whether any permission table names `command`: a command that exists, whether or not any page is
// granted it. Only refused requests ask, so a scan of the tables is cheap enough.
bool is_named_by_tables(const PermissionTables& tables, std::string_view command) {
  for (const auto& [table_name, table] : tables) {
    for (const auto& [id, entry] : table.permission_entries) {
      for (const auto& allowed : entry.allow_commands) {
        if (allowed == command) return true;
      }
      for (const auto& denied : entry.deny_commands) {
        if (denied == command) return true;
      }
    }
  }
  return false;
}

// The reply the page receives exactly once, always on the UI thread whichever thread answers.
CommandResponder::Reply reply_on_ui(const AppHandle& app,
                                    std::function<void(Result<nlohmann::json>)> reply) {
  auto shared_reply =
      std::make_shared<std::function<void(Result<nlohmann::json>)>>(std::move(reply));
  std::shared_ptr<Backend> backend = core_of(app).backend;
  return [backend, shared_reply](CommandAnswer answer) {
    if (!*shared_reply) return;
    if (backend->is_ui_thread()) {
      (*shared_reply)(std::move(answer));
      return;
    }
    auto boxed = std::make_shared<CommandAnswer>(std::move(answer));
    backend->post_to_ui([shared_reply, boxed] { (*shared_reply)(std::move(*boxed)); });
  };
}

// An admitted command, waiting for its body when the backend reads it after the grant check.
struct AdmittedCommand {
  PageCommand command;
  ParsedAddress caller;
  CommandResponder responder;
};

// The command name as a page may see it in a rejection: a raw NUL written out.
std::string printable_name(std::string_view command) {
  std::string out;
  for (const char c : command) {
    if (c == '\0') {
      out += "\\u0000";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Runs a command handler. A handler that throws has answered its page already (the request it
// held was dropped on the way out with a failure answer); the UI thread goes on. A throw while a
// shared state's lock is held never gets here: it ends the process.
template <class Handler>
void serve_guarded(const Handler& handler, CommandRequest request) {
  try {
    handler(std::move(request));
  } catch (...) {
  }
}

// Parses the body of an admitted command and hands it to its handler. UI thread.
void dispatch_admitted(const AppHandle& app, AdmittedCommand admitted, std::string_view body,
                       BodyFault fault) {
  AppCore& core = core_of(app);
  PageCommand& command = admitted.command;
  if (fault == BodyFault::none && body.size() > MAX_COMMAND_BODY_BYTES)
    fault = BodyFault::too_large;
  // A raw NUL is never part of JSON text; it is named as such rather than as a parse error.
  if (fault == BodyFault::none && body.find('\0') != std::string_view::npos) {
    fault = BodyFault::has_nul;
  }
  nlohmann::json arguments = nlohmann::json::object();
  if (fault == BodyFault::none && !body.empty()) {
    BoundedJson parsed = parse_bounded_json(body);
    fault = parsed.fault;
    arguments = std::move(parsed.value);
  }
  if (fault != BodyFault::none) {
    admitted.responder.answer(
        Error{body_fault_text(fault, command.command), ErrorKind::invalid_input});
    return;
  }

  CommandRequest request{std::move(command.command),
                         std::move(arguments),
                         std::move(command.webview_label),
                         std::move(command.window_label),
                         command.window_id,
                         std::move(admitted.caller),
                         share_app_handle(app),
                         std::move(admitted.responder)};

  if (is_platform_command(request.command)) {
    auto handler = core.platform_commands.find(request.command);
    if (handler == core.platform_commands.end() || !handler->second) {
      const std::string text = not_available_text(request.command);
      answer_command(request, Error{text, ErrorKind::not_available});
      return;
    }
    serve_guarded(handler->second, std::move(request));
    return;
  }
  if (!core.command_handler) {
    decline_unknown_command(std::move(request));
    return;
  }
  serve_guarded(core.command_handler, std::move(request));
}

}  // namespace

void deliver_page_command(const AppHandle& app, PageCommand command) {
  AppCore& core = core_of(app);
  CommandResponder responder(command.command, reply_on_ui(app, std::move(command.reply)));

  // A command name is compared byte for byte, so one with a NUL names no command; it is refused
  // here so that no later step can read it cut short at the NUL.
  if (command.command.find('\0') != std::string::npos) {
    responder.answer(Error{not_found_text(printable_name(command.command)), ErrorKind::not_found});
    return;
  }
  // The grant check comes before anything else looks at the request; the body is not read yet.
  auto caller = parse_address(command.caller_address);
  if (!caller) {
    responder.answer(Error{not_allowed_text(command.command), ErrorKind::not_allowed});
    return;
  }
  const bool local = command.local_page && is_local_page_address(*core.descriptor, *caller);
  const GrantDecision decision = core.grants->enforce_command_grant(
      command.command, command.webview_label, command.window_label, *caller, local);
  if (!decision.admitted) {
    // A name that no grant lists and no platform handler serves is no command at all: the page
    // hears that it does not exist, as it would from the application's own handler. A command that
    // exists but is not granted to this caller is refused as not allowed.
    const bool known = core.platform_commands.contains(command.command) ||
                       !core.grants->command_entries(command.command).empty() ||
                       is_named_by_tables(core.descriptor->permission_tables, command.command);
    responder.answer(known ? Error{not_allowed_text(command.command), ErrorKind::not_allowed}
                           : Error{not_found_text(command.command), ErrorKind::not_found});
    return;
  }

  if (!command.read_body) {
    std::string body = std::move(command.body);
    dispatch_admitted(app, {std::move(command), std::move(caller).value(), std::move(responder)},
                      body, BodyFault::none);
    return;
  }
  auto read_body = std::move(command.read_body);
  auto admitted = std::make_shared<AdmittedCommand>(
      AdmittedCommand{std::move(command), std::move(caller).value(), std::move(responder)});
  std::weak_ptr<AppCore> weak = app.core;
  read_body([weak, admitted](std::string body, BodyFault fault) {
    // An application that has ended meanwhile drops the command: its responder says so.
    if (AppHandle alive{weak.lock()}) dispatch_admitted(alive, std::move(*admitted), body, fault);
  });
}

}  // namespace platform
