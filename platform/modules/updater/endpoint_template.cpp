/*
 * Fills the variables of an update endpoint address. The running version is percent-encoded first,
 * then every variable is replaced in its percent-encoded placeholder form and after that in its
 * plain form.
 */
#include "platform/modules/updater/endpoint_template.h"

namespace platform {
namespace {

std::string percent_encode_version(std::string_view version) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (char c : version) {
    const auto byte = static_cast<unsigned char>(c);
    // Example: "1.0.0+build" becomes "1.0.0%2Bbuild" because '+' is 0x2B; other printable ASCII is
    // kept as it is.
    if (byte <= 0x1F || byte >= 0x7F || c == '+') {
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // The search resumes after the inserted text, so a value that itself contains the placeholder
    // is not replaced again and the loop cannot run forever.
    at += to.size();
  }
}

}  // namespace

std::string fill_endpoint_template(std::string_view endpoint, std::string_view running_version,
                                   const UpdateTarget& target) {
  const std::string version = percent_encode_version(running_version);
  const std::pair<std::string_view, std::string_view> variables[] = {
      {"current_version", version},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.installer_kind},
  };
  std::string text(endpoint);
  for (const auto& [name, value] : variables) {
    replace_all(text, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  for (const auto& [name, value] : variables) {
    replace_all(text, "{{" + std::string(name) + "}}", value);
  }
  return text;
}

}  // namespace platform
