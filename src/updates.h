// The update commands, run as tasks on the platform's worker threads.
#pragma once

#include <optional>

#include "platform/modules/updater/updater.h"
#include "platform/runtime/command_request.h"

namespace tavik {

// Task body of update_check: answers the newer version's text, or null when there is none or any
// step fails. Worker thread.
void update_check(platform::CommandRequest request);

// Task body of update_install: finds, downloads, verifies and starts the newer version's
// installer, and the program ends without answering; rejects with "no_update" or the updater's
// text otherwise, and the program keeps running. Worker thread.
void update_install(platform::CommandRequest request);

// The updater's settings as the application was built with them (endpoints and key from the
// updater's module settings, version and name from the product identity). Any thread.
platform::UpdateSettings update_settings_of(const platform::AppHandle& app);

// prepare_update_client, then look_for_update: an offer, none, or the updater's error. Blocks on
// the network. Ending the process when the updater module is not attached.
[[nodiscard]] platform::Result<std::optional<platform::UpdateOffer>> find_update(
    const platform::AppHandle& app);

}  // namespace tavik
