// A later start of the program, handed over to the running one.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/app_handle.h"

namespace tavik {

// Brings window "main" forward (shown, restored, focused in front); nothing when it is not open.
// The later start's arguments and working directory are ignored. UI thread of the running program.
void handle_second_instance(const platform::AppHandle& app, std::vector<std::string> arguments,
                            std::string working_directory);

}  // namespace tavik
