// Live grants started from the compiled-in grants, as the platform starts them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "descriptor/command_grants.h"
#include "descriptor/shell_permissions.h"
#include "platform/grants/live_grants.h"
#include "platform/url/address.h"

namespace grants_test {

// The local page's address, which compiled_live_grants parses and hands to LiveGrants as its last
// argument.
inline constexpr std::string_view LOCAL_PAGE_URL = "http://tavik.localhost/index.html";

// Throws rather than returning an empty result, so a mistyped test constant stops the test at once
// instead of passing an unset address on.
inline platform::ParsedAddress address(std::string_view text) {
  auto parsed = platform::parse_address(text);
  if (!parsed) throw std::runtime_error("test address does not parse: " + std::string(text));
  return *parsed;
}

// The command grants are built from the tables before the tables are moved into LiveGrants, so
// these steps must keep this order. The second grant table starts empty.
inline std::unique_ptr<platform::LiveGrants> compiled_live_grants() {
  auto tables = tavik::build_permission_tables();
  auto grants = tavik::build_command_grants(tables);
  // A failure to build the grants surfaces as an exception carrying the error's own text.
  if (!grants) throw std::runtime_error(grants.error().text);
  return std::make_unique<platform::LiveGrants>(std::move(*grants), platform::CommandGrantTable{},
                                                std::move(tables), address(LOCAL_PAGE_URL));
}

// The grant document the shell hands over for a company-server origin ("https://host[:port]").
inline std::string server_grant(std::string_view origin) {
  return R"({"description":"회사 서버(온프렘) 화면이 셸 명령을 부를 수 있게","identifier":"custom-server-x",)"
         R"("permissions":["core:default","core:window:allow-start-dragging","allow-alive",)"
         R"("allow-set-badge","allow-notify-msg","allow-open-external","allow-open-preview",)"
         R"("allow-expect-download","allow-update-check","allow-update-install",)"
         R"("allow-set-server","allow-get-server","allow-clear-server"],)"
         R"("remote":{"urls":[")" +
         std::string(origin) + R"(/*",")" + std::string(origin) +
         R"("]},"windows":["main","preview"]})";
}

}  // namespace grants_test
