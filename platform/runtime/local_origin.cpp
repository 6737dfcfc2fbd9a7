/*
 * Derives the local page origin from the product name and compares addresses against it.
 */
#include "platform/runtime/local_origin.h"

#include "platform/runtime/app_descriptor.h"
#include "platform/runtime/fatal.h"

namespace platform {

std::string local_host_name(const std::optional<std::string>& product_name) {
  std::string host;
  if (product_name) {
    for (char c : *product_name) {
      // Lowers ASCII letters only, whatever the locale. The bytes of non-ASCII letters fail the
      // test below and are dropped, so "My App 2" gives "myapp2.localhost".
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') host.push_back(c);
    }
  }
  if (host.empty()) host = "app";
  return host + ".localhost";
}

ParsedAddress local_page_origin(const AppDescriptor& descriptor) {
  auto parsed =
      parse_address("http://" + local_host_name(descriptor.app_settings.product_name) + "/");
  // A parse failure ends the process, so callers always get an origin.
  if (!parsed) fatal("the local page origin does not parse: " + parsed.error().text);
  return std::move(parsed).value();
}

bool is_local_page_address(const AppDescriptor& descriptor, const ParsedAddress& address) {
  // The origin is rebuilt and parsed again on every check.
  return same_origin(address, local_page_origin(descriptor));
}

}  // namespace platform
