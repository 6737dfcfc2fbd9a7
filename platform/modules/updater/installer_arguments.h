// Command lines of Windows installers.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One argument as a Windows command line carries it (the rules CommandLineToArgvW reads back):
// wrapped in double quotes when it is empty or holds a space, tab, line break, "/" or a double
// quote; inside the quotes a double quote is escaped with a backslash and the backslashes before
// it or before the closing quote are doubled.
std::string quote_windows_argument(std::string_view argument);

// An .exe installer's arguments: "/P", "/R", "/UPDATE", "/ARGS", then the program's own
// arguments, each quoted.
std::vector<std::string> exe_installer_arguments(std::span<const std::string> program_arguments);

// msiexec's arguments: "/i", the package path (quoted), "/passive", "/promptrestart",
// "AUTOLAUNCHAPP=True" and LAUNCHAPPARGS="…" holding the program's own arguments, each quoted as
// on a command line and every double quote doubled for the Windows Installer property.
std::vector<std::string> msi_installer_arguments(const std::string& package_path,
                                                 std::span<const std::string> program_arguments);

// The arguments joined with single spaces: the command line after the program's name, as the
// system's start call takes it.
std::string join_installer_arguments(std::span<const std::string> arguments);

// msiexec.exe in System32 of SYSTEMROOT, or plain "msiexec.exe" when that is not set.
std::filesystem::path msiexec_program(const std::optional<std::string>& system_root);

}  // namespace platform
