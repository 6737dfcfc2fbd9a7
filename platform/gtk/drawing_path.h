// How pages are drawn on this machine: on the GPU when it has one, directly in software when not.
#pragma once

namespace platform::gtk {

// Before the toolkit starts: on a machine without a GPU, leaves out the toolkit's and the engine's
// GL set-up, which would run on a software rasteriser only to be unused. Settings the user made
// in the environment stay as they are. Returns whether the machine has a GPU render node the
// engine could composite on.
bool choose_drawing_path();

}  // namespace platform::gtk
