// The shell's one command handler: the eleven page commands by exact name.
#pragma once

#include <array>
#include <string_view>

#include "platform/runtime/command_request.h"

namespace tavik {

// Serves one page command that passed the grant check (UI thread): takes the command's inputs in
// order (the first that fails answers the page), runs its body and answers, or starts the update
// commands as tasks. True for the eleven names; any other name is declined and false.
bool dispatch_command(platform::CommandRequest request);

// The eleven names dispatch_command serves, as the page sends them.
std::array<std::string_view, 11> shell_command_names();

}  // namespace tavik
