// The company (on-premises) server: what the user typed turned into an origin, kept in the shared
// state CustomServer and in the file "server", restored at start, and the page's three commands.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/runtime/app_handle.h"
#include "platform/runtime/command_request.h"
#include "platform/runtime/shared_value.h"
#include "platform/url/address.h"

namespace tavik {

// The file in shell_data_folder that remembers the server between runs.
inline constexpr std::string_view SERVER_FILE_NAME = "server";
// It holds one origin: a longer file is not ours and is read as unreadable.
inline constexpr std::size_t SERVER_FILE_CAP = 4096;

// Shared state: the remembered company server. When present, `server_origin` is a result of
// normalize_server (scheme https or http, a host, path "/", a port only when not the default).
struct CustomServer {
  platform::SharedValue<std::optional<platform::ParsedAddress>> server_origin;
};

// `text` without the characters of the Unicode White_Space property at either end.
std::string_view trim_white_space(std::string_view text);

// What the user typed, reduced to a server origin (scheme, host, explicit port, path "/"), or the
// error text the page shows. Pure.
[[nodiscard]] platform::Result<platform::ParsedAddress> normalize_server(std::string_view text);

// The origin as the page sees it: its text without the trailing "/" ("https://host:8443").
std::string server_answer_text(const platform::ParsedAddress& origin);

// The shell's per-user folder (the user's data folder joined with the application identifier), or
// none when the user's data folder cannot be found. Not created here. Any thread.
std::optional<std::filesystem::path> shell_data_folder(const platform::AppHandle& app);

// The path of the file "server", or none without shell_data_folder. Any thread.
std::optional<std::filesystem::path> server_file_path(const platform::AppHandle& app);

// A copy of the remembered origin, or none when there is none or CustomServer is not registered.
// Holds CustomServer's lock only to copy. Any thread.
std::optional<platform::ParsedAddress> read_custom_server(const platform::AppHandle& app);

// Setup step (UI thread): the origin the file "server" names, stored in CustomServer and granted
// the shell's commands; none, silently, when there is no folder, no readable file or no valid
// address in it (the file is then left as it is).
std::optional<platform::ParsedAddress> restore_server(const platform::AppHandle& app);

// Command set_server (UI thread): remembers the server typed in `url` (file first, then the
// states, the grant, and window "main" sent to its "/app"); the answer text or the error text.
[[nodiscard]] platform::Result<std::string> set_server(const platform::AppHandle& app,
                                                       const std::string& url);

// Command get_server (UI thread): answers the remembered origin's text, or null.
void get_server(platform::CommandRequest request);

// Command clear_server (UI thread): forgets the server (file, states) and sends window "main" to
// the cloud application; answers null. Grants already given stay.
void clear_server(platform::CommandRequest request);

}  // namespace tavik
