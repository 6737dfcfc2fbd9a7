/*
 * Reads update packages held in memory as ZIP archives with libzip, and tells a package's kind
 * from its leading bytes. open_archive wraps the caller's bytes without copying them, and
 * entry_names lists every entry and refuses the whole archive when any name could escape the
 * target folder. Both find_archive_installer and unpack_archive go through these two steps first,
 * so neither works on an archive with an unsafe entry. The byte span must stay alive as long as
 * the Archive it was opened into.
 */
#include "platform/modules/updater/update_package.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace platform {
namespace {

// zip_discard closes the archive without writing anything back, which is all a read-only archive
// needs.
struct ArchiveDeleter {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryDeleter {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDeleter>;
using Entry = std::unique_ptr<zip_file_t, EntryDeleter>;

Result<Archive> open_archive(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The source reads the caller's bytes in place (freep = 0); the archive takes the source over.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Error{text};
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    // The source is freed here because the open failed and no archive took it over.
    zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Error{text};
  }
  zip_error_fini(&error);
  return Archive(archive);
}

// An entry name that stays inside the folder: relative, no "..", no drive or stream colon.
bool is_safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\' ||
      name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  // Using <= lets the loop also check the last segment after the final separator, so "a/.." fails
  // on its second segment, while "a/" passes with an empty last segment.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool less_by_listing(const std::string& a, const std::string& b) {
  const auto lower = [](char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  const bool less = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) < lower(y); });
  const bool greater = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(), [&](char x, char y) { return lower(x) < lower(y); });
  // Names equal apart from letter case fall back to byte order, so two distinct names never tie;
  // "Setup.exe" comes before "setup.exe" because uppercase ASCII sorts first.
  return less || (!greater && a < b);
}

Result<std::vector<std::string>> entry_names(zip_t* archive) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<std::string> names;
  // Names keep the archive's index order, with nothing skipped, so names[i] stays the entry at
  // index i for zip_fopen_index.
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr) return Error{"an entry has no name"};
    if (!is_safe_entry_name(name)) {
      return Error{std::string("the entry \"") + name + "\" would land outside its folder"};
    }
    names.emplace_back(name);
  }
  return names;
}

}  // namespace

PackageKind detect_package_kind(std::span<const std::uint8_t> bytes) {
  const auto starts_with = [&bytes](std::initializer_list<std::uint8_t> prefix) {
    // The length check comes first, so an input shorter than the prefix never reads past its end.
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
  };
  if (starts_with({0x50, 0x4B, 0x03, 0x04}) || starts_with({0x50, 0x4B, 0x05, 0x06}) ||
      starts_with({0x50, 0x4B, 0x07, 0x08}) ||
      starts_with({0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04})) {
    return PackageKind::zip;
  }
  if (starts_with({0x4D, 0x5A})) return PackageKind::exe;
  if (starts_with({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageKind::msi;
  return PackageKind::unknown;
}

Result<std::optional<ArchiveInstaller>> find_archive_installer(std::span<const std::uint8_t> zip) {
  auto archive = open_archive(zip);
  if (!archive) return archive.error();
  auto names = entry_names(archive->get());
  if (!names) return names.error();
  std::optional<ArchiveInstaller> found;
  for (const auto& name : *names) {
    // Files at the top only: no separator anywhere in the name.
    if (name.find_first_of("/\\") != std::string::npos) continue;
    std::optional<InstallerType> type;
    // The size check refuses a bare ".exe" or ".msi". ends_with matches case, so ".EXE" is not
    // taken.
    if (name.size() > 4 && name.ends_with(".exe")) type = InstallerType::exe;
    if (name.size() > 4 && name.ends_with(".msi")) type = InstallerType::msi;
    // Keeps the smallest name by less_by_listing, whatever the archive's order.
    if (type && (!found || less_by_listing(name, found->entry_name))) {
      found = ArchiveInstaller{name, *type};
    }
  }
  return found;
}

Result<void> unpack_archive(std::span<const std::uint8_t> zip,
                            const std::filesystem::path& folder) {
  auto archive = open_archive(zip);
  if (!archive) return archive.error();
  auto names = entry_names(archive->get());
  if (!names) return names.error();
  // One 64 KiB buffer is reused for every entry.
  std::vector<char> buffer(std::size_t{1} << 16);
  for (std::size_t i = 0; i < names->size(); ++i) {
    const std::string& name = (*names)[i];
    const std::filesystem::path target = folder / std::filesystem::path(name).relative_path();
    std::error_code error;
    // A trailing separator marks a directory entry; it only creates the folder.
    if (name.ends_with('/') || name.ends_with('\\')) {
      std::filesystem::create_directories(target, error);
      if (error) return Error{"cannot create " + target.string() + ": " + error.message()};
      continue;
    }
    // The parent folder is created even when the archive holds no entry for it.
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) return Error{"cannot create " + target.string() + ": " + error.message()};
    Entry entry(zip_fopen_index(archive->get(), i, 0));
    if (!entry) return Error{"cannot read the entry \"" + name + "\""};
    // trunc overwrites any file already at the target.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return Error{"cannot create " + target.string()};
    while (true) {
      const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
      if (read < 0) return Error{"cannot read the entry \"" + name + "\""};
      if (read == 0) break;
      out.write(buffer.data(), static_cast<std::streamsize>(read));
    }
    // Closing before the check catches write errors that only appear when the stream flushes.
    out.close();
    if (!out) return Error{"cannot write " + target.string()};
  }
  return {};
}

}  // namespace platform
