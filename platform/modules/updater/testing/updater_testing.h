// Test-only access to an update client's transport. Built into tavik_platform_updater_testing,
// which only test executables link: the shipped program has no code path that adds a trust
// anchor or shortens a time limit, and no setting or environment variable can reach one.
#pragma once

#include "platform/modules/updater/updater.h"

namespace platform {

struct UpdaterTesting {
  // Replaces the client's transport limits; `transport.trusted_ca_file` becomes the only trust
  // anchor, so a test CA is trusted by this client alone.
  static void set_transport(UpdateClient& client, UpdateTransport transport);
};

}  // namespace platform
