/*
 * Builds the command lines for Windows installers. quote_windows_argument quotes each argument,
 * and the .exe and msiexec builders put fixed flags before the program's own arguments.
 * join_installer_arguments then flattens the list into the single string the start call takes.
 */
#include "platform/modules/updater/installer_arguments.h"

namespace platform {

std::string quote_windows_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v/\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Example: a\"b (a, backslash, quote, b) becomes "a\\\"b": the one backslash is doubled and
      // a third escapes the quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::vector<std::string> exe_installer_arguments(std::span<const std::string> program_arguments) {
  std::vector<std::string> arguments = {"/P", "/R", "/UPDATE", "/ARGS"};
  for (const auto& argument : program_arguments) {
    arguments.push_back(quote_windows_argument(argument));
  }
  return arguments;
}

std::vector<std::string> msi_installer_arguments(const std::string& package_path,
                                                 std::span<const std::string> program_arguments) {
  std::string value;
  for (const auto& argument : program_arguments) {
    if (!value.empty()) value += ' ';
    for (char c : quote_windows_argument(argument)) {
      value += c;
      // Example: the arguments "a b" and c join to "a b" c, which becomes ""a b"" c and finally
      // LAUNCHAPPARGS="""a b"" c".
      if (c == '"') value += '"';  // a Windows Installer property doubles its quotes
    }
  }
  return {"/i",
          quote_windows_argument(package_path),
          "/passive",
          "/promptrestart",
          "AUTOLAUNCHAPP=True",
          "LAUNCHAPPARGS=\"" + value + "\""};
}

std::string join_installer_arguments(std::span<const std::string> arguments) {
  std::string text;
  for (const auto& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += argument;
  }
  return text;
}

std::filesystem::path msiexec_program(const std::optional<std::string>& system_root) {
  // Without SYSTEMROOT the bare name is left to the system's program search.
  if (!system_root) return "msiexec.exe";
  return std::filesystem::path(*system_root) / "System32" / "msiexec.exe";
}

}  // namespace platform
