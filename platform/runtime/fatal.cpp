/*
 * Ends the process on errors it cannot go on from. Each path formats one line, prints it through
 * print_to_stderr and calls std::_Exit. make_uncaught_exceptions_fatal routes std::terminate into
 * the same path.
 */
#include "platform/runtime/fatal.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "platform/runtime/environment.h"

namespace platform {

void fatal(std::string_view message) {
  // One write of the whole line, so lines of two threads failing at once do not interleave.
  print_to_stderr(message);
  std::_Exit(FATAL_EXIT_CODE);
}

void fatal_exception(std::string_view where, std::exception_ptr exception) {
  std::string description = "an exception that is not a std::exception";
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& error) {
    description = error.what();
  } catch (...) {
  }
  fatal("uncaught exception on " + std::string(where) + ": " + description);
}

void make_uncaught_exceptions_fatal() {
  std::set_terminate([] {
    const std::exception_ptr exception = std::current_exception();
    // A std::terminate with no active exception gets its own line; fatal never returns, so the
    // code below runs only with an exception.
    if (!exception) fatal("the program was ended by std::terminate");
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    fatal_exception("thread \"" + std::string(name) + "\"", exception);
  });
}

void terminate_process(int exit_code) { std::_Exit(exit_code); }

}  // namespace platform
