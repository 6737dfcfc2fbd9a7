// Errors the process cannot go on from.
#pragma once

#include <exception>
#include <string_view>

namespace platform {

// The exit code of every fatal error.
inline constexpr int FATAL_EXIT_CODE = 101;

// Writes `message` and a line break to standard error and ends the process with exit code 101,
// without unwinding and without a dialog. Any thread. A lock that another thread would find
// "poisoned" in other runtimes never exists here: what would poison it ends the process instead.
[[noreturn]] void fatal(std::string_view message);

// The fatal error for an exception that reached `where` with no one to answer: one line naming
// `where` and the exception's description, exit code 101. `exception` is not null. Any thread.
[[noreturn]] void fatal_exception(std::string_view where, std::exception_ptr exception);

// Makes an exception that leaves the UI thread's callbacks, or any other place without a handler,
// a fatal error (one line, exit code 101) instead of the runtime's abort. Called once at start.
void make_uncaught_exceptions_fatal();

// Ends the process at once with `exit_code`, running no destructors and no exit handlers. Any
// thread.
[[noreturn]] void terminate_process(int exit_code);

}  // namespace platform
