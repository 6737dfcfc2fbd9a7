// A debug log of the failures the program drops on purpose. It is off unless the application turns
// it on; then each dropped failure writes one line to standard error naming the step and the
// error's kind. It never writes an error's text, which may hold a page's address or words.
#pragma once

#include <string_view>

#include "platform/base/result.h"

namespace platform {

// Turns the log on or off for the rest of the process. Any thread.
void enable_debug_log(bool on);

// Records that `step` failed with `error` and the program went on without it. Any thread.
void log_dropped_failure(std::string_view step, const Error& error);

// Drops `result`'s failure, if any, recording it in the debug log. Any thread.
template <class T>
void drop_failure(std::string_view step, const Result<T>& result) {
  if (!result) log_dropped_failure(step, result.error());
}

}  // namespace platform
