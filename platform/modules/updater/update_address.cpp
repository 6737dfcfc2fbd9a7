/*
 * Small checks on update addresses; full parsing is handed to the shared address parser, whose
 * serialised form is returned.
 */
#include "platform/modules/updater/update_address.h"

#include <cctype>

#include "platform/url/address.h"

namespace platform {

bool has_https_scheme(std::string_view text) {
  // The URL Standard strips leading C0 controls and spaces before the scheme.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  constexpr std::string_view HTTPS = "https:";
  if (text.size() < HTTPS.size()) return false;
  for (std::size_t i = 0; i < HTTPS.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != HTTPS[i]) return false;
  }
  return true;
}

Result<std::string> parse_update_address(std::string_view text) {
  auto parsed = parse_address(text);
  // Parser errors pass through unchanged.
  if (!parsed) return parsed.error();
  return std::string(parsed->href());
}

}  // namespace platform
