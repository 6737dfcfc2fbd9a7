// The update commands, run as tasks on the platform's worker threads.
#pragma once

#include "platform/runtime/command_request.h"

namespace tavik {

// Task body of update_check: answers the newer version's text, or null.
void update_check(platform::CommandRequest request);

// Task body of update_install: installs a newer version (the program then ends) or rejects.
void update_install(platform::CommandRequest request);

}  // namespace tavik
