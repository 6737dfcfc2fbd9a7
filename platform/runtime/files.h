// File and folder operations of the platform. Paths are UTF-8 on this system. Failures come back
// as errors whose text says what failed and why, in the system's words.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform {

// Files the program reads back are small; a bigger one is not one of them.
inline constexpr std::size_t DEFAULT_TEXT_FILE_CAP = 64 * 1024;

// The whole file as text. Fails when it is not a regular file (a FIFO, a device or a folder is
// never waited on), is longer than `max_bytes`, cannot be read or is not valid UTF-8. Any thread.
[[nodiscard]] Result<std::string> read_text_file(const std::filesystem::path& path,
                                                 std::size_t max_bytes = DEFAULT_TEXT_FILE_CAP);

// Replaces the file with `text` whole: a temporary file in the same folder is written, flushed,
// synced and renamed over the old one, so a reader sees the old text or the new, never a mix.
// The folder must exist. Any thread.
[[nodiscard]] Result<void> write_text_file(const std::filesystem::path& path,
                                           std::string_view text);

// Creates the folder and every missing parent; an existing folder is success. Any thread.
[[nodiscard]] Result<void> make_directories(const std::filesystem::path& path);

// The folder that holds `path`, or none when the path has no parent part ("file", "/").
std::optional<std::filesystem::path> parent_folder(const std::filesystem::path& path);

// Removes one file. A file that does not exist is an error. Any thread.
[[nodiscard]] Result<void> delete_file(const std::filesystem::path& path);

// True when something exists at `path`; an error while checking counts as not existing.
bool path_exists(const std::filesystem::path& path);

// `folder` joined with `name`; an absolute `name` is taken relative all the same.
std::filesystem::path join_path(const std::filesystem::path& folder, std::string_view name);

// The last component of `path` as UTF-8 text (ill-formed parts become U+FFFD), or none when the
// path has no last component (empty, "/", or ending in "/").
std::optional<std::string> path_leaf_name(const std::filesystem::path& path);

// The longest file name, in bytes, the file system of `folder` takes (NAME_MAX, 255 on Linux's own
// file systems; 255 when it cannot tell). Asks the file system, so never on the UI thread.
std::size_t longest_file_name(const std::filesystem::path& folder);

// The system's temporary folder ($TMPDIR, else /tmp).
std::filesystem::path temp_folder();

}  // namespace platform
