// The program's compiled resources (tavik.res), linked into this graphical program as they would
// be into the program itself, read back through Windows' own readers under Wine: the version
// block, the icon group at the sizes Windows asks for, the manifest, and the image's header.
//   resources_windows_test.exe <result file>
// Writes one line per check into the result file (a graphical program has no console) and ends
// with 0 only when every check passed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/modules/updater/wide_text.h"
#include "tavik_config.h"

namespace {

using platform::to_utf16;
using platform::to_utf8;

// Every check appends its line here and counts into failures; wWinMain reads both only after all
// four checks have run.
std::wstring results;
int failures = 0;

// A failed check gives a line such as "FAIL fixed version: missing"; the colon and detail appear
// only when the detail is not empty.
void report(bool passed, const std::wstring& what, const std::wstring& detail = {}) {
  results += (passed ? L"ok " : L"FAIL ") + what + (detail.empty() ? L"" : L": " + detail) + L"\n";
  if (!passed) ++failures;
}

// Formats the value as 0x and eight uppercase hex digits, e.g. 1 gives "0x00000001"; 16 characters
// hold those ten and the terminator.
std::wstring hex(DWORD value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// Reads the headers of its own loaded image: e_lfanew in the DOS header gives the offset of the NT
// headers, which hold the machine and subsystem fields.
void check_image_header() {
  const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  report(nt->FileHeader.Machine == IMAGE_FILE_MACHINE_AMD64, L"x86-64 image");
  report(nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI &&
             nt->OptionalHeader.MajorSubsystemVersion == 6 &&
             nt->OptionalHeader.MinorSubsystemVersion == 0,
         L"graphical subsystem 6.0");
}

void check_version_block() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  // The block is read from the file on disk through the module's own path; a size of 0 means the
  // file has no version block.
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  std::vector<BYTE> block(size);
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, block.data())) {
    report(false, L"version block", L"GetFileVersionInfoW found none");
    return;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The length check makes sure the root value is at least a whole VS_FIXEDFILEINFO before any of
  // its fields are read.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      length < sizeof *fixed) {
    report(false, L"fixed version", L"missing");
  } else {
    // major.minor.patch.0: major × 65536 + minor, then patch × 65536.
    const DWORD most = (TAVIK_VERSION_MAJOR << 16) | TAVIK_VERSION_MINOR;
    // For a version 0.1.9, for example, most is 0x00000001 and least is 0x00090000.
    const DWORD least = static_cast<DWORD>(TAVIK_VERSION_PATCH) << 16;
    // 0xFEEF04BD is the signature every VS_FIXEDFILEINFO carries (VS_FFI_SIGNATURE).
    report(fixed->dwSignature == 0xFEEF04BD, L"fixed version signature", hex(fixed->dwSignature));
    report(fixed->dwFileVersionMS == most && fixed->dwFileVersionLS == least, L"file version",
           hex(fixed->dwFileVersionMS) + L" " + hex(fixed->dwFileVersionLS));
    report(fixed->dwProductVersionMS == most && fixed->dwProductVersionLS == least,
           L"product version",
           hex(fixed->dwProductVersionMS) + L" " + hex(fixed->dwProductVersionLS));
    // A flags value of 0 means none of the debug, prerelease or patched bits is set.
    report(fixed->dwFileFlags == 0 && fixed->dwFileOS == VOS_NT_WINDOWS32 &&
               fixed->dwFileType == VFT_APP,
           L"flags, system and type",
           hex(fixed->dwFileFlags) + L" " + hex(fixed->dwFileOS) + L" " + hex(fixed->dwFileType));
  }

  // The value is one pair of WORDs, a language and a code page, so it takes exactly 4 bytes. That
  // pair is the 000004b0 used in the string queries below.
  WORD* translation = nullptr;
  const bool has_translation = VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                                              reinterpret_cast<void**>(&translation), &length) &&
                               length == 4;
  report(has_translation && translation[0] == 0x0000 && translation[1] == 0x04B0,
         L"translation neutral, code page 1200");

  std::string company = TAVIK_PRODUCT_WORD;
  // CompanyName is expected to be the product word with its ASCII capitals lowered; every other
  // character stays as it is.
  for (char& c : company) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const std::pair<const wchar_t*, std::wstring> strings[] = {
      {L"CompanyName", to_utf16(company)},
      {L"FileDescription", to_utf16(TAVIK_PRODUCT_NAME)},
      {L"FileVersion", to_utf16(TAVIK_VERSION)},
      {L"ProductName", to_utf16(TAVIK_PRODUCT_NAME)},
      {L"ProductVersion", to_utf16(TAVIK_VERSION)},
  };
  for (const auto& [key, expected] : strings) {
    wchar_t* value = nullptr;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + key;
    const bool found =
        VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length);
    // A missing value shows as "(none)" in the detail, so the line still says what was found.
    const std::wstring text = found && value != nullptr ? std::wstring(value) : L"(none)";
    report(found && text == expected, key, text);
  }
}

void check_icon_group() {
  HMODULE self = GetModuleHandleW(nullptr);
  // 14 is RT_GROUP_ICON; the group resource is the directory that LookupIconIdFromDirectoryEx
  // chooses from.
  HRSRC group = FindResourceW(self, MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14));
  HGLOBAL loaded = group != nullptr ? LoadResource(self, group) : nullptr;
  auto* directory = loaded != nullptr ? static_cast<PBYTE>(LockResource(loaded)) : nullptr;
  report(directory != nullptr, L"icon group 32512");
  if (directory == nullptr) return;
  // The image Windows picks for each size is the one made for it, and it loads at that size.
  const std::pair<int, int> sizes[] = {{16, 2}, {32, 1}, {256, 6}};
  for (const auto& [pixels, image] : sizes) {
    // TRUE asks for an icon rather than a cursor; the result is the resource ID of the image
    // Windows finds best for the size.
    const int chosen =
        LookupIconIdFromDirectoryEx(directory, TRUE, pixels, pixels, LR_DEFAULTCOLOR);
    HICON icon = static_cast<HICON>(
        LoadImageW(self, MAKEINTRESOURCEW(32512), IMAGE_ICON, pixels, pixels, LR_DEFAULTCOLOR));
    int width = 0;
    int height = 0;
    ICONINFO info{};
    // GetIconInfo hands out bitmaps that the caller must delete. The colour bitmap is measured,
    // and the mask is used when there is no colour bitmap.
    if (icon != nullptr && GetIconInfo(icon, &info)) {
      BITMAP bitmap{};
      if (GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap,
                     &bitmap) != 0) {
        width = bitmap.bmWidth;
        height = bitmap.bmHeight;
      }
      if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
      if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    }
    if (icon != nullptr) DestroyIcon(icon);
    report(chosen == image && width == pixels && height == pixels,
           L"icon at " + std::to_wstring(pixels) + L" px",
           L"image " + std::to_wstring(chosen) + L", " + std::to_wstring(width) + L"x" +
               std::to_wstring(height));
  }
}

void check_manifest() {
  HMODULE self = GetModuleHandleW(nullptr);
  // 24 is RT_MANIFEST, and ID 1 is the manifest the loader applies to a program.
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  HGLOBAL loaded = found != nullptr ? LoadResource(self, found) : nullptr;
  const char* text = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  // A resource is not NUL-terminated, so SizeofResource bounds the string.
  const std::string manifest =
      text != nullptr ? std::string(text, SizeofResource(self, found)) : "";
  report(manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos,
         L"manifest 1 names the common controls");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // Exactly one argument, the result file, is accepted; otherwise the program ends with 2 before
  // any check runs.
  if (argv == nullptr || argc != 2) return 2;
  check_image_header();
  check_version_block();
  check_icon_group();
  check_manifest();
  results += failures == 0 ? L"all passed\n" : L"some failed\n";
  // The argument list is freed once the file is opened. The program ends with 3 when the file
  // cannot be opened and with 1 when some check failed.
  FILE* out = _wfopen(argv[1], L"wb");
  LocalFree(argv);
  if (out == nullptr) return 3;
  const std::string bytes = to_utf8(results);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  return failures == 0 ? 0 : 1;
}
