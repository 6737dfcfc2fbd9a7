// The assembly of the application on the platform, and the start-up failures that end the
// process. run_shell puts these together with the real backend; tests with the in-memory one.
#pragma once

#include "platform/runtime/app_builder.h"
#include "platform/runtime/app_descriptor.h"
#include "src/setup_shell.h"

namespace tavik {

// Set to any value, it makes every page's console messages appear on standard output (tests
// read them there).
inline constexpr std::string_view PAGE_CONSOLE_VARIABLE = "TAVIK_PAGE_CONSOLE";

// The descriptor thread's stack: the descriptor is built deep in nested compiled-in tables.
inline constexpr std::size_t DESCRIPTOR_STACK_SIZE = 8u * 1024u * 1024u;

// Adds the shell to `builder` in its fixed order: the six modules, the menu handler, the three
// shared states, the command handler, the setup hook (reading `outside`) and the window-event
// handler; PAGE_CONSOLE_VARIABLE is read from `outside` here. Main thread, before any other
// thread of the shell exists.
void assemble_shell(platform::AppBuilder& builder, ShellEnvironment outside = {});

// Builds the descriptor from the embedded assets on a thread of its own with an 8 MiB stack and
// waits for it. A thread that cannot start, or a build that fails, ends the process with 101.
platform::AppDescriptor build_descriptor_on_thread();

// Builds the application; a failure ends the process with 101 and the start-up failure message.
platform::AppHandle build_application(platform::AppBuilder builder,
                                      platform::AppDescriptor descriptor);

}  // namespace tavik
