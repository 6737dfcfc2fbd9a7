// The user's folders by the XDG Base Directory and user-dirs conventions
// (the freedesktop.org base-directory rules), for backends that do not ask the
// desktop library.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; none without either.
std::optional<std::filesystem::path> xdg_data_home(const EnvironmentReader& env);

// XDG_DOWNLOAD_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (else $HOME/.config/user-dirs.dirs), with
// "$HOME" expanded; none when the file or the entry is missing, or the entry names $HOME itself.
std::optional<std::filesystem::path> xdg_download_dir(const EnvironmentReader& env);

// $HOME/Downloads when it is a folder, else none: where downloads go when the desktop names no
// folder. Looks at the file system, so never on the UI thread.
std::optional<std::filesystem::path> home_downloads_folder(const EnvironmentReader& env);

// Where the engine would put a download of its own accord: the folder the desktop names
// (`named`), else home_downloads_folder, else the temporary folder. Never on the UI thread.
std::filesystem::path default_download_folder(const std::optional<std::filesystem::path>& named,
                                              const EnvironmentReader& env);

// The reader of the process environment (read_env_setting).
EnvironmentReader process_environment();

}  // namespace platform
