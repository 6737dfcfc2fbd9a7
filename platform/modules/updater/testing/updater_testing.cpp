/*
 * Moves the given transport into the client, replacing the one it had.
 */
#include "platform/modules/updater/testing/updater_testing.h"

namespace platform {

void UpdaterTesting::set_transport(UpdateClient& client, UpdateTransport transport) {
  client.transport_ = std::move(transport);
}

}  // namespace platform
