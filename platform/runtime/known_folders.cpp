/*
 * Finds the user's data and download folders from environment values read through the
 * EnvironmentReader it is given. Every lookup starts from home, which accepts only an absolute
 * $HOME. xdg_download_dir reads user-dirs.dirs line by line and hands each XDG_DOWNLOAD_DIR value
 * to user_dirs_value, which expands and checks it. default_download_folder falls back from the
 * named folder to $HOME/Downloads and then to the temporary folder.
 */
#include "platform/runtime/known_folders.h"

#include "platform/runtime/environment.h"
#include "platform/runtime/files.h"

namespace platform {
namespace {

std::optional<std::filesystem::path> home(const EnvironmentReader& env) {
  auto value = env("HOME");
  // A relative or empty $HOME counts as unset, so no folder is ever resolved against the working
  // directory.
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

// One value of user-dirs.dirs: a double-quoted path, either absolute or "$HOME/…".
std::optional<std::filesystem::path> user_dirs_value(std::string_view quoted,
                                                     const std::filesystem::path& home_dir) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  std::string_view value = quoted.substr(1, quoted.size() - 2);
  std::string text;
  if (value.starts_with("$HOME")) {
    value.remove_prefix(5);
    // Only "$HOME" followed by "/" or by nothing expands, so "$HOMEDIR/x" is refused rather than
    // read as $HOME plus "DIR/x".
    if (!value.empty() && value[0] != '/') return std::nullopt;
    text = home_dir.string() + std::string(value);
  } else if (!value.empty() && value[0] == '/') {
    text = std::string(value);
  } else {
    return std::nullopt;
  }
  std::string unescaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    unescaped.push_back(text[i]);
  }
  std::filesystem::path path = std::filesystem::path(unescaped).lexically_normal();
  // An entry that points at the home folder itself means "not set" by the convention.
  if (path == home_dir.lexically_normal() || path.string() == home_dir.string() + "/") {
    return std::nullopt;
  }
  return path;
}

}  // namespace

std::optional<std::filesystem::path> xdg_data_home(const EnvironmentReader& env) {
  if (auto value = env("XDG_DATA_HOME"); value && !value->empty() && (*value)[0] == '/') {
    return std::filesystem::path(*value);
  }
  auto home_dir = home(env);
  if (!home_dir) return std::nullopt;
  return *home_dir / ".local" / "share";
}

std::optional<std::filesystem::path> xdg_download_dir(const EnvironmentReader& env) {
  auto home_dir = home(env);
  if (!home_dir) return std::nullopt;
  std::filesystem::path config = *home_dir / ".config";
  if (auto value = env("XDG_CONFIG_HOME"); value && !value->empty() && (*value)[0] == '/') {
    config = *value;
  }
  auto text = read_text_file(config / "user-dirs.dirs");
  if (!text) return std::nullopt;
  std::optional<std::filesystem::path> found;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    constexpr std::string_view KEY = "XDG_DOWNLOAD_DIR=";
    // Each matching line overwrites found, so the last entry wins, even a malformed one that
    // yields none.
    if (line.starts_with(KEY)) found = user_dirs_value(line.substr(KEY.size()), *home_dir);
  }
  return found;
}

std::optional<std::filesystem::path> home_downloads_folder(const EnvironmentReader& env) {
  auto home_dir = home(env);
  if (!home_dir) return std::nullopt;
  std::error_code error;
  std::filesystem::path downloads = *home_dir / "Downloads";
  // An error while checking counts as not a folder.
  if (!std::filesystem::is_directory(downloads, error)) return std::nullopt;
  return downloads;
}

std::filesystem::path default_download_folder(const std::optional<std::filesystem::path>& named,
                                              const EnvironmentReader& env) {
  if (named && !named->empty()) return *named;
  return home_downloads_folder(env).value_or(temp_folder());
}

EnvironmentReader process_environment() {
  return [](std::string_view name) { return read_env_setting(name); };
}

}  // namespace platform
