// What an update package holds, judged by its bytes, and unpacking ZIP packages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/base/result.h"

namespace platform {

enum class PackageKind : std::uint8_t { zip, exe, msi, unknown };

// The kind by the first bytes: "PK" 03 04 / 05 06 / 07 08 or "PK00PK" 03 04 (ZIP), "MZ" (exe),
// D0 CF 11 E0 A1 B1 1A E1 (Windows Installer).
PackageKind detect_package_kind(std::span<const std::uint8_t> bytes);

enum class InstallerType : std::uint8_t { exe, msi };

struct ArchiveInstaller {
  std::string entry_name;
  InstallerType type;
};

// The installer a ZIP package carries: among the files at the archive's top, the first by name
// (ASCII letter case ignored, as Windows lists a folder) whose extension is exactly "exe" or
// "msi"; none when there is none. Reads the archive in memory. Fails when it is no readable ZIP
// or an entry would land outside the folder it is unpacked into.
[[nodiscard]] Result<std::optional<ArchiveInstaller>> find_archive_installer(
    std::span<const std::uint8_t> zip);

// Unpacks every entry of the ZIP package into `folder`, which exists.
[[nodiscard]] Result<void> unpack_archive(std::span<const std::uint8_t> zip,
                                          const std::filesystem::path& folder);

}  // namespace platform
