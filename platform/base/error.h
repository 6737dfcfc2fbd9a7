// An expected failure: a kind the caller can switch on and a text for a developer or a page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// What went wrong, in the few families callers tell apart. The text carries the detail; no caller
// reads it to decide anything.
enum class ErrorKind : std::uint8_t {
  failed,         // no finer kind applies
  invalid_input,  // outside data was refused: an address, a pattern, a command's argument, a file
  not_found,      // the named command or state does not exist
  not_allowed,    // the caller's grants do not admit the command
  not_available,  // this system or assembly lacks what the step needs (a module, a service)
  window_closed,  // the window, or the whole user interface, is gone
  system,         // the operating system refused a file, folder, thread or socket operation
  dropped,        // a command ended without its handler answering it
  update,         // an update step failed; `code` says which (UpdateFailure)
};

struct Error {
  std::string text;
  ErrorKind kind = ErrorKind::failed;
  // The finer reason within a kind that defines one (the updater's failures); 0 otherwise.
  std::uint16_t code = 0;
};

inline Error make_error(std::string text) { return Error{std::move(text)}; }
inline Error make_error(ErrorKind kind, std::string text) { return Error{std::move(text), kind}; }

// The kind's name as written above, for diagnostics that must not repeat an error's text.
constexpr std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::failed:
      return "failed";
    case ErrorKind::invalid_input:
      return "invalid_input";
    case ErrorKind::not_found:
      return "not_found";
    case ErrorKind::not_allowed:
      return "not_allowed";
    case ErrorKind::not_available:
      return "not_available";
    case ErrorKind::window_closed:
      return "window_closed";
    case ErrorKind::system:
      return "system";
    case ErrorKind::dropped:
      return "dropped";
    case ErrorKind::update:
      return "update";
  }
  return "failed";
}

}  // namespace platform
