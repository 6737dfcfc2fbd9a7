/*
 * Turns what the user typed into a server origin, saves it to a file in the shell's data folder,
 * keeps a copy in the CustomServer shared state, and serves the page's set, get and clear
 * commands. Both restore_server and set_server pass text through normalize_server before anything
 * is stored or granted. set_server writes the file before it touches the shared state, the home
 * address, the grant or the window, so a failed write changes nothing. clear_server deletes the
 * file and empties the state, then points the main window at the cloud address. stored_origin is
 * the only code here that writes CustomServer.
 */
#include "src/company_server.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base/utf8.h"
#include "platform/runtime/debug_log.h"
#include "platform/runtime/files.h"
#include "platform/runtime/window.h"
#include "src/home.h"
#include "src/server_grant.h"

namespace tavik {
namespace {

// What the page shows under the company-server form.
constexpr std::string_view NOT_AN_ADDRESS = "주소 형식이 아니에요";
// Error texts returned to the page; SAVE_FAILED is a prefix that the write error's text follows.
constexpr std::string_view NOT_HTTPS = "https:// 로 시작하는 주소여야 해요";
constexpr std::string_view NO_HOST = "호스트가 없어요";
constexpr std::string_view SAVE_FAILED = "저장 실패: ";

// Tested by value against the White_Space ranges; trim_white_space applies it at both ends of the
// text.
bool is_white_space(char32_t code) {
  return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 ||
         code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
         code == 0x202F || code == 0x205F || code == 0x3000;
}

// The start of the code point that ends just before `end`.
std::size_t code_point_start_before(std::string_view text, std::size_t end) {
  // Steps back over at most three continuation bytes (10xxxxxx), because a UTF-8 character is at
  // most four bytes long.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  // If the character decoded at `start` is not exactly end - start bytes, the text is malformed
  // and the single byte before `end` is used instead. Example: for "a\x80" with end 2, start goes
  // back to 0, the decoded length is 1 rather than 2, so the result is 1. Each backward step
  // therefore moves at least one byte.
  return platform::code_point_at(text, start).length == end - start ? start : end - 1;
}

std::optional<platform::ParsedAddress> stored_origin(const platform::AppHandle& app,
                                                     std::optional<platform::ParsedAddress> origin,
                                                     bool must_exist) {
  // must_exist selects get_shared_state over find_shared_state; on the find path an unregistered
  // CustomServer turns this call into a no-op that returns none.
  const auto server = must_exist ? platform::get_shared_state<CustomServer>(app)
                                 : platform::find_shared_state<CustomServer>(app);
  if (!server) return std::nullopt;
  // Returns the previous origin; every caller in this file discards it.
  return platform::replace_shared_value(server->server_origin, std::move(origin));
}

}  // namespace

// The front scan eats white space forward and the back scan stops at `begin`, so text made only of
// white space gives an empty view.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const platform::CodePoint code = platform::code_point_at(text, begin);
    if (!is_white_space(code.value)) break;
    begin += code.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = code_point_start_before(text, end);
    if (!is_white_space(platform::code_point_at(text, start).value)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

platform::Result<platform::ParsedAddress> normalize_server(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string candidate(trimmed);
  if (candidate.find("://") == std::string::npos) candidate.insert(0, "https://");

  // Any parse failure gives NOT_AN_ADDRESS; the parser's own error kind is not passed on.
  auto parsed = platform::parse_address(candidate);
  if (!parsed) return platform::Error{std::string(NOT_AN_ADDRESS)};
  const std::string_view scheme = parsed->scheme();
  if (scheme != "https" && scheme != "http") return platform::Error{std::string(NOT_HTTPS)};
  const auto host = platform::address_host(*parsed);
  if (!host || host->empty()) return platform::Error{std::string(NO_HOST)};

  // Rebuilt from scheme and host alone, so user info, path, query and fragment never survive.
  auto origin = platform::parse_address(std::string(scheme) + "://" + *host);
  if (!origin) return platform::Error{platform::address_error_text(origin.error())};
  // A port present in the typed address is copied onto the rebuilt origin; failing to set it does
  // not fail the normalisation.
  if (const auto port = parsed->port_number()) {
    platform::drop_failure("keep the company server's port",
                           platform::replace_address_port(*origin, *port));
  }
  return origin;
}

std::string server_answer_text(const platform::ParsedAddress& origin) {
  std::string_view text = origin.href();
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

std::optional<std::filesystem::path> shell_data_folder(const platform::AppHandle& app) {
  return platform::resolve_app_data_folder(app);
}

std::optional<std::filesystem::path> server_file_path(const platform::AppHandle& app) {
  const auto folder = shell_data_folder(app);
  if (!folder) return std::nullopt;
  return platform::join_path(*folder, SERVER_FILE_NAME);
}

std::optional<platform::ParsedAddress> read_custom_server(const platform::AppHandle& app) {
  const auto server = platform::find_shared_state<CustomServer>(app);
  if (!server) return std::nullopt;
  return platform::copy_shared_value(server->server_origin);
}

std::optional<platform::ParsedAddress> restore_server(const platform::AppHandle& app) {
  const auto path = server_file_path(app);
  if (!path) return std::nullopt;
  // When there is no file, the read fails, or the text is over the cap, the result is none and the
  // file is left untouched.
  const auto text = platform::read_text_file(*path, SERVER_FILE_CAP);
  if (!text) return std::nullopt;
  auto origin = normalize_server(trim_white_space(*text));
  if (!origin) return std::nullopt;
  // must_exist is true because assembly registered CustomServer before any setup step runs.
  stored_origin(app, *origin, /*must_exist=*/true);
  grant_server_commands(app, *origin);
  return std::move(*origin);
}

platform::Result<std::string> set_server(const platform::AppHandle& app, const std::string& url) {
  auto origin = normalize_server(url);
  // normalize_server's error text goes back unchanged, and nothing has been written at that point.
  if (!origin) return origin.error();

  // The file first: a server that cannot be remembered changes nothing else.
  if (const auto path = server_file_path(app)) {
    // A failure to create the folder is not reported here; the write below then fails and returns
    // SAVE_FAILED.
    if (const auto folder = platform::parent_folder(*path)) {
      platform::drop_failure("create the server file's folder",
                             platform::make_directories(*folder));
    }
    // The full href, trailing "/" included, is stored; restore_server reads it back through
    // normalize_server.
    if (auto written = platform::write_text_file(*path, origin->href()); !written) {
      return platform::Error{std::string(SAVE_FAILED) + written.error().text};
    }
  }

  // If CustomServer is not registered the in-memory copy is skipped, but the file has already been
  // written.
  stored_origin(app, *origin, /*must_exist=*/false);
  const platform::ParsedAddress app_page = server_app_address(*origin);
  replace_home_address(app, app_page);
  // Granted before the page loads: its script calls the shell's commands at once.
  grant_server_commands(app, *origin);
  // With no main window open, only the stored states and the grant change.
  if (const auto main = platform::find_window_by_label(app, MAIN_WINDOW_LABEL)) {
    platform::drop_failure("load the company server's page",
                           platform::load_address(*main, app_page));
  }
  return server_answer_text(*origin);
}

void get_server(platform::CommandRequest request) {
  const auto origin = read_custom_server(platform::caller_app_handle(request));
  if (!origin) {
    platform::answer_command(request, nlohmann::json(nullptr));
    return;
  }
  platform::answer_command(request, nlohmann::json(server_answer_text(*origin)));
}

void clear_server(platform::CommandRequest request) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  if (const auto path = server_file_path(app)) {
    // A missing file or a failed deletion does not stop the rest of the clear.
    platform::drop_failure("delete the server file", platform::delete_file(*path));
  }
  stored_origin(app, std::nullopt, /*must_exist=*/false);
  const platform::ParsedAddress cloud = cloud_app_address();
  replace_home_address(app, cloud);
  if (const auto main = platform::find_window_by_label(app, MAIN_WINDOW_LABEL)) {
    platform::drop_failure("load the cloud page", platform::load_address(*main, cloud));
  }
  // The answer is null even if deleting the file failed.
  platform::answer_command(request, nlohmann::json(nullptr));
}

}  // namespace tavik
