// The application descriptor: everything the program is configured with, as one value.
#pragma once

#include "platform/runtime/app_descriptor.h"
#include "platform/runtime/assets.h"

namespace tavik {

// Builds the descriptor from compiled-in values and `assets` (the embedded pages), which it takes
// over. Called once at start-up on the descriptor thread, before the platform exists; reads no
// file, setting or environment. A failure inside, which the compiled-in values never cause,
// writes one line to standard error and ends the process with exit code 101.
platform::AppDescriptor build_app_descriptor(platform::AssetTable assets);

}  // namespace tavik
