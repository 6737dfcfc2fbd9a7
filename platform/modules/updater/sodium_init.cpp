/*
 * Runs sodium_init once across all threads through call_once, and aborts the process if it fails.
 */
#include "platform/modules/updater/sodium_init.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

void ensure_sodium_ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) {
      std::fputs("libsodium could not be initialised\n", stderr);
      std::abort();
    }
  });
}

}  // namespace platform
