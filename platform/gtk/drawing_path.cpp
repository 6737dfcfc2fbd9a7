#include "platform/gtk/drawing_path.h"

#include <glib.h>

#include <filesystem>
#include <string>

namespace platform::gtk {
namespace {

bool has_gpu_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

bool choose_drawing_path() {
  if (has_gpu_render_node()) return true;
  // Buffer sharing between the engine's processes needs a GPU; without one, preparing it costs
  // about 150 ms of software EGL start-up before the first page can load.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // The toolkit's own GL is not used by any of our widgets.
  g_setenv("GDK_GL", "disable", FALSE);
  return false;
}

}  // namespace platform::gtk
