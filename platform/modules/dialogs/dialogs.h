// Page dialogs: the module whose page script replaces the page's alert and confirm. The script's
// requests go to the module's own commands, which no grant admits.
#pragma once

#include <string_view>

#include "platform/runtime/shell_module.h"

namespace platform {

inline constexpr std::string_view DIALOG_MODULE = "dialog";

ShellModule replace_page_dialogs();

}  // namespace platform
