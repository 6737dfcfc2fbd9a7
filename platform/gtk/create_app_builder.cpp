// The program picks this backend by linking this library: here the runtime's default assembly
// gets its backend.
#include "platform/gtk/gtk_backend.h"
#include "platform/runtime/app_builder.h"

namespace platform {

AppBuilder create_app_builder() { return create_app_builder(std::make_shared<gtk::GtkBackend>()); }

}  // namespace platform
