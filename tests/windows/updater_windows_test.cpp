// The updater's Windows side, run under Wine: installers receive exactly the argument lists the
// updater builds, a program that cannot be started is reported so, and the program's own path
// and arguments are read back as they were given.
//   updater_windows_test.exe <work folder> <fake_installer.exe>
//   updater_windows_test.exe --report <file> [arguments…]   (the self-check's second process)
// Prints one line per case and ends with 0 only when every case passed.
#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/modules/updater/installer_arguments.h"
#include "platform/modules/updater/system_process.h"
#include "platform/modules/updater/wide_text.h"

namespace {

using platform::to_utf16;
using platform::to_utf8;

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

int failures = 0;

void report(bool passed, const std::string& what, const std::string& detail = {}) {
  std::printf("%s %s%s%s\n", passed ? "ok" : "FAIL", what.c_str(), detail.empty() ? "" : ": ",
              detail.c_str());
  std::fflush(stdout);
  if (!passed) ++failures;
}

std::string show(const Strings& list) {
  std::string text = "[";
  for (const auto& item : list) {
    if (text.size() > 1) text += ", ";
    text.append("<").append(item).append(">");
  }
  return text.append("]");
}

// How the parameters stand at the end of the started program's command line.
std::string parameters_part(const Strings& arguments) {
  std::string text(1, ' ');
  return text.append(platform::join_installer_arguments(arguments));
}

// Splits a command line the way the started program itself does.
Strings split_command_line(const std::string& command_line) {
  Strings parts;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(to_utf16(command_line).c_str(), &count);
  if (argv == nullptr) return parts;
  for (int i = 0; i < count; ++i) parts.push_back(to_utf8(argv[i]));
  LocalFree(argv);
  return parts;
}

Strings read_record(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Strings texts;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) break;
    texts.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

// The started program's record once it has written it: the command line, then argv[0], argv[1]…
std::optional<Strings> wait_for_record(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // A record is never empty; an empty read is a file not yet open to readers.
    if (auto record = read_record(file); !record.empty()) return record;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// Starts `program` with `arguments` as the updater does and returns what it received.
std::optional<Strings> start_and_record(const fs::path& program, const Strings& arguments,
                                        const fs::path& record) {
  std::error_code ignored;
  fs::remove(record, ignored);
  SetEnvironmentVariableW(L"TAVIK_FAKE_INSTALLER_RECORD", record.c_str());
  if (auto started =
          platform::start_program(program, platform::join_installer_arguments(arguments));
      !started) {
    report(false, "start " + program.string(), started.error().text);
    return std::nullopt;
  }
  return wait_for_record(record);
}

struct Case {
  const char* what;
  Strings arguments;  // the program's own arguments, forwarded to the installer
};

const Case CASES[] = {
    {"no arguments", {}},
    {"spaces", {"a b", "  two  spaces "}},
    {"a tab", {"tab\there"}},
    {"slashes", {"/minimized", "--data=/x/y"}},
    {"quotes", {"say \"hi\"", "\"", "a\"b"}},
    {"trailing backslashes", {"C:\\with space\\", "end\\\\", "\\\\server\\share\\"}},
    {"backslashes before quotes", {"a\\\"b", "\\\\\"", "x\\"}},
    {"an empty argument", {"", "after"}},
    {"Korean text", {"타빅 데스크톱", "메신저"}},
};

void check_exe_installer(const fs::path& work, const fs::path& fake) {
  const fs::path installer = work / "Tavik-0.1.9-installer.exe";
  fs::copy_file(fake, installer);
  for (const Case& c : CASES) {
    const Strings built = platform::exe_installer_arguments(c.arguments);
    auto record = start_and_record(installer, built, work / "exe.record");
    if (!record || record->size() < 2) {
      report(false, std::string("exe installer, ") + c.what, "no record");
      continue;
    }
    Strings expected = {"/P", "/R", "/UPDATE", "/ARGS"};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    const Strings received(record->begin() + 2, record->end());
    const std::string line = record->front();
    report(received == expected && line.ends_with(parameters_part(built)),
           std::string("exe installer, ") + c.what, show(received) + " from " + line);
  }
}

// A Windows Installer property value in double quotes, as msiexec reads it: "" stands for ".
std::optional<std::string> property_value(const std::string& command_line, const std::string& key) {
  const std::size_t at = command_line.find(" " + key + "=\"");
  if (at == std::string::npos) return std::nullopt;
  std::string value;
  for (std::size_t i = at + key.size() + 3; i < command_line.size(); ++i) {
    if (command_line[i] != '"') {
      value += command_line[i];
    } else if (i + 1 < command_line.size() && command_line[i + 1] == '"') {
      value += '"';
      ++i;
    } else {
      return value;
    }
  }
  return std::nullopt;
}

void check_msi_installer(const fs::path& work, const fs::path& fake) {
  // msiexec.exe is found through SYSTEMROOT, as the updater finds it.
  const fs::path system_root = work / "system root";
  fs::create_directories(system_root / "System32");
  fs::copy_file(fake, system_root / "System32" / "msiexec.exe");
  // Set in the C library's copy of the environment, which getenv reads, and in the process's.
  const char* original = std::getenv("SYSTEMROOT");
  const std::string saved = original != nullptr ? original : "";
  _putenv_s("SYSTEMROOT", system_root.string().c_str());
  const fs::path msiexec = platform::msiexec_program(std::string(std::getenv("SYSTEMROOT")));
  // The started program gets the real one back: Windows itself is found through it.
  _putenv_s("SYSTEMROOT", saved.c_str());
  report(msiexec == system_root / "System32" / "msiexec.exe", "msiexec through SYSTEMROOT",
         msiexec.string());

  const std::string package = (work / "Tavik-0.1.9-installer.msi").string();
  for (const Case& c : CASES) {
    const Strings built = platform::msi_installer_arguments(package, c.arguments);
    auto record = start_and_record(msiexec, built, work / "msi.record");
    if (!record || record->size() < 7) {
      report(false, std::string("msi package, ") + c.what, "no record");
      continue;
    }
    const std::string line = record->front();
    const Strings fixed(record->begin() + 2, record->begin() + 7);
    const Strings expected_fixed = {"/i", package, "/passive", "/promptrestart",
                                    "AUTOLAUNCHAPP=True"};
    // The property holds the arguments as a command line; the restarted program splits it.
    const auto value = property_value(line, "LAUNCHAPPARGS");
    Strings forwarded;
    if (value) {
      forwarded = split_command_line("Tavik.exe " + *value);
      forwarded.erase(forwarded.begin());
    }
    report(fixed == expected_fixed && value && forwarded == c.arguments &&
               line.ends_with(parameters_part(built)),
           std::string("msi package, ") + c.what,
           show(fixed) + " " + show(forwarded) + " from " + line);
  }
}

void check_not_started(const fs::path& work) {
  auto started = platform::start_program(work / "missing" / "installer.exe", "/P");
  report(!started, "a missing program is reported as not started",
         started ? "reported as started" : started.error().text);
}

// The program started anew with arguments reads back its own path and exactly those arguments.
void check_own_path_and_arguments(const fs::path& work) {
  const fs::path self = platform::own_executable_path();
  report(self.is_absolute() && fs::exists(self), "own path", self.string());
  for (const Case& c : CASES) {
    const fs::path record = work / "self.record";
    Strings arguments = {"--report", record.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    Strings quoted;
    for (const auto& argument : arguments)
      quoted.push_back(platform::quote_windows_argument(argument));
    std::error_code ignored;
    fs::remove(record, ignored);
    if (auto started = platform::start_program(self, platform::join_installer_arguments(quoted));
        !started) {
      report(false, std::string("own arguments, ") + c.what, started.error().text);
      continue;
    }
    auto received = wait_for_record(record);
    const bool ok = received && !received->empty() && received->front() == self.string() &&
                    Strings(received->begin() + 1, received->end()) == arguments;
    report(ok, std::string("own path and arguments, ") + c.what,
           received ? show(*received) : "no record");
  }
}

// The second process: writes its own path and arguments as the updater would forward them.
int write_own_report(const fs::path& file) {
  std::string bytes = platform::own_executable_path().string() + '\0';
  for (const auto& argument : platform::program_arguments_at_start()) bytes += argument + '\0';
  const fs::path partial = file.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::error_code error;
  fs::rename(partial, file, error);
  return error ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wstring(argv[1]) == L"--report") return write_own_report(argv[2]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: updater_windows_test.exe <work folder> <fake_installer.exe>\n");
    return 2;
  }
  const fs::path work = argv[1];
  const fs::path fake = argv[2];
  // A fresh folder each run: what an earlier run left must not pass for this run's records.
  std::error_code ignored;
  fs::remove_all(work, ignored);
  fs::create_directories(work);
  check_exe_installer(work, fake);
  check_msi_installer(work, fake);
  check_not_started(work);
  check_own_path_and_arguments(work);
  std::printf("%s\n", failures == 0 ? "all passed" : "some failed");
  return failures == 0 ? 0 : 1;
}
