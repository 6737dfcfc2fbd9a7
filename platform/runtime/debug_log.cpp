/*
 * Keeps one process-wide switch for the debug log and, when it is on, turns each dropped failure
 * into one line for standard error.
 */
#include "platform/runtime/debug_log.h"

#include <atomic>
#include <string>

#include "platform/runtime/environment.h"

namespace platform {
namespace {

std::atomic<bool> log_enabled{false};

}  // namespace

void enable_debug_log(bool on) { log_enabled.store(on, std::memory_order_relaxed); }

void log_dropped_failure(std::string_view step, const Error& error) {
  // Checked first, so a disabled log costs one relaxed load and builds no text.
  if (!log_enabled.load(std::memory_order_relaxed)) return;
  std::string line = "debug: dropped failure: " + std::string(step) + " (" +
                     std::string(error_kind_name(error.kind));
  if (error.code != 0) line += " " + std::to_string(error.code);
  line += ")";
  print_to_stderr(line);
}

}  // namespace platform
