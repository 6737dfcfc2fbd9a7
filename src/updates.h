// The update commands, run as tasks on the platform's worker threads.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/modules/updater/updater.h"
#include "platform/runtime/command_request.h"
#include "tavik_config.h"

namespace tavik {

// The kind of installer this copy was delivered with (a build setting); manifests offer it
// packages of that kind.
inline constexpr std::string_view INSTALLER_KIND = TAVIK_INSTALLER_KIND;

// Builds the update client from the shell's settings: prepare_update_client in the program; tests
// give one that trusts their own server and starts no installer.
using UpdateClientMaker =
    std::function<platform::Result<platform::UpdateClient>(platform::UpdateSettings settings)>;

// Task body of update_check: answers the newer version's text, or null when there is none or any
// step fails. Worker thread.
void update_check(platform::CommandRequest request);
void update_check_with(platform::CommandRequest request, const UpdateClientMaker& make_client);

// Task body of update_install: finds, downloads, verifies and starts the newer version's
// installer; the program is cleaned up (clean_up_before_exit) and ends without answering. Rejects
// with "no_update" or the updater's text otherwise, and the program keeps running. Worker thread.
void update_install(platform::CommandRequest request);
void update_install_with(platform::CommandRequest request, const UpdateClientMaker& make_client);

// The updater's settings as the application was built with them (endpoints and key from the
// updater's module settings, version and name from the product identity). Any thread.
platform::UpdateSettings update_settings_of(const platform::AppHandle& app);

// `make_client` (prepare_update_client when not given), then look_for_update: an offer, none, or
// the updater's error. Blocks on the network. Ending the process when the updater module is not
// attached.
[[nodiscard]] platform::Result<std::optional<platform::UpdateOffer>> find_update(
    const platform::AppHandle& app, const UpdateClientMaker& make_client = {});

}  // namespace tavik
