// The command grants compiled into the program: which pages may call which command.
#pragma once

#include <array>
#include <string_view>

#include "platform/base/result.h"
#include "platform/grants/command_grant.h"
#include "platform/grants/permission_table.h"

namespace tavik {

// The permissions granted to the compiled-in origins and to every company server, in the order
// in which a company-server grant names them.
inline constexpr std::array<std::string_view, 13> GRANTED_PERMISSIONS = {
    "core:default",       "core:window:allow-start-dragging",
    "allow-alive",        "allow-set-badge",
    "allow-notify-msg",   "allow-open-external",
    "allow-open-preview", "allow-expect-download",
    "allow-update-check", "allow-update-install",
    "allow-set-server",   "allow-get-server",
    "allow-clear-server"};

// The windows whose pages the grants admit.
inline constexpr std::array<std::string_view, 2> GRANTED_WINDOWS = {"main", "preview"};

// The remote origins of the compiled-in grants, as address patterns: the cloud service's bare
// host and its www form over https, and the local development server on loopback.
inline constexpr std::array<std::string_view, 3> COMPILED_GRANT_ORIGINS = {
    "https://tavik.app", "https://www.tavik.app", "http://127.0.0.1:8899"};

// Builds the compiled-in grants: every command that GRANTED_PERMISSIONS allow in `tables`, in
// ascending byte order, each with four entries for GRANTED_WINDOWS: the local pages, then each of
// COMPILED_GRANT_ORIGINS. Fails only when a permission or a pattern text is wrong, which the
// descriptor treats as fatal.
[[nodiscard]] platform::Result<platform::CommandGrantTable> build_command_grants(
    const platform::PermissionTables& tables);

}  // namespace tavik
