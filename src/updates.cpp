#include "src/updates.h"

#include <nlohmann/json.hpp>

namespace tavik {

void update_check(platform::CommandRequest request) {
  platform::answer_command(request, nlohmann::json(nullptr));
}

void update_install(platform::CommandRequest request) {
  platform::answer_command(request, platform::Error{"no_update"});
}

}  // namespace tavik
