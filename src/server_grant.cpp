#include "src/server_grant.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "descriptor/command_grants.h"
#include "platform/runtime/debug_log.h"
#include "platform/url/address_pattern.h"

namespace tavik {
namespace {

constexpr std::string_view GRANT_DESCRIPTION = "회사 서버(온프렘) 화면이 셸 명령을 부를 수 있게";
constexpr std::string_view GRANT_IDENTIFIER_PREFIX = "custom-server-";

}  // namespace

std::string server_grant_document(const platform::ParsedAddress& origin) {
  const std::string host = platform::address_host(origin).value_or(std::string());
  std::string port_part;
  if (const auto port = origin.port_number()) port_part = ":" + std::to_string(*port);
  // The urls are patterns: a host holding pattern syntax (IPv6 brackets and colons, "*", "+",
  // "(", ")", "{", "}") is written so that it stands for itself and nothing else.
  const std::string bare_origin =
      std::string(origin.scheme()) + "://" + platform::escape_pattern_host(host) + port_part;

  std::string host_key = host;
  std::replace(host_key.begin(), host_key.end(), '.', '-');

  nlohmann::json permissions = nlohmann::json::array();
  for (const std::string_view name : GRANTED_PERMISSIONS) permissions.push_back(name);
  nlohmann::json windows = nlohmann::json::array();
  for (const std::string_view label : GRANTED_WINDOWS) windows.push_back(label);

  nlohmann::json document = nlohmann::json::object();
  document["identifier"] = std::string(GRANT_IDENTIFIER_PREFIX) + host_key;
  document["description"] = GRANT_DESCRIPTION;
  document["windows"] = std::move(windows);
  document["remote"] = {{"urls", {bare_origin + "/*", bare_origin}}};
  document["permissions"] = std::move(permissions);
  // Compact, keys in ascending byte order, everything but what JSON must escape as UTF-8.
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void grant_server_commands(const platform::AppHandle& app, const platform::ParsedAddress& origin) {
  // A document the platform cannot read must not stop the shell; the server then simply has no
  // commands, which its pages report themselves.
  platform::drop_failure("grant the company server its commands",
                         platform::grant_commands_to_origin(app, server_grant_document(origin)));
}

}  // namespace tavik
