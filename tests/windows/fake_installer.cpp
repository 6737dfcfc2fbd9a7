// Stands in for an installer (and, renamed, for msiexec.exe): writes the command line it received
// and its arguments as CommandLineToArgvW splits them into the file named by
// TAVIK_FAKE_INSTALLER_RECORD, as UTF-8 texts each ended by a NUL byte. The file appears whole
// (written beside it, then renamed), so a reader that sees it sees all of it.
#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include <string>

#include "platform/modules/updater/wide_text.h"

namespace {

using platform::to_utf16;
using platform::to_utf8;

bool write_whole(const std::wstring& path, const std::string& bytes) {
  const std::wstring partial = path + L".partial";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != bytes.size()) return false;
  return MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t record[MAX_PATH * 4];
  const DWORD length =
      GetEnvironmentVariableW(L"TAVIK_FAKE_INSTALLER_RECORD", record, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return 2;
  const wchar_t* command_line = GetCommandLineW();
  std::string bytes = to_utf8(command_line);
  bytes.push_back('\0');
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(command_line, &count);
  if (argv == nullptr) return 3;
  for (int i = 0; i < count; ++i) bytes.append(to_utf8(argv[i])).push_back('\0');
  LocalFree(argv);
  return write_whole(record, bytes) ? 0 : 4;
}
