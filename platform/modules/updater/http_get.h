// The updater's HTTPS GET requests (libcurl).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/modules/updater/updater.h"

namespace platform {

enum class HttpFailure : std::uint8_t {
  none,
  setup,      // the client could not be set up; nothing was sent
  transfer,   // no response, or the connection broke or stalled mid-way
  too_large,  // the body passed the size limit
};

struct HttpResponse {
  HttpFailure failure = HttpFailure::none;
  std::string failure_text;  // curl's description of a failed transfer
  long status = 0;
  std::string reason;  // the status line's reason phrase, or the standard one for the code
  std::vector<std::uint8_t> body;
};

// The User-Agent of every updater request.
inline constexpr std::string_view UPDATER_USER_AGENT = "desktop-platform-updater/1.0";

// Sends GET with Accept `accept` and our User-Agent, https only (redirects too), certificate and
// host-name checks on, and reads the body up to `max_body` bytes. Blocks; any thread.
HttpResponse http_get(const std::string& address, std::string_view accept,
                      const UpdateTransport& transport, std::size_t max_body);

}  // namespace platform
