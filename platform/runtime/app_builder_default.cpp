// Kept apart from app_builder.cpp so that programs and tests that pass their own backend do not
// need the real backend's library at link time.
#include "platform/runtime/app_builder.h"
#include "platform/runtime/backend.h"

namespace platform {

AppBuilder create_app_builder() { return create_app_builder(make_platform_backend()); }

}  // namespace platform
