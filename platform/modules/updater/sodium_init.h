// libsodium's one-time start-up.
#pragma once

namespace platform {

// Initialises libsodium once per process; safe from any thread. A library that cannot start
// has no working random source, which nothing can recover from.
void ensure_sodium_ready();

}  // namespace platform
