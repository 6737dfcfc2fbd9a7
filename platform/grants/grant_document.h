// The grant document that adds command grants at run time, read from its JSON text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace platform {

// A grant: the permissions it names, for the pages of the windows and web views it names, from
// the local pages (unless `local` is false) and from every remote address pattern.
struct GrantDocument {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;   // window label patterns
  std::vector<std::string> webviews;  // web-view label patterns
  bool local = true;
  std::vector<std::string> remote_urls;  // address pattern texts
  std::vector<std::string> permissions;  // permission identifiers
};

// Reads a JSON object with the keys "identifier" (text), "windows" (list of texts) and
// "permissions" (list of texts), and optionally "description" (text), "webviews" (list of texts),
// "local" (true or false) and "remote" (an object whose one key "urls" is a list of texts). Fails
// with a text saying what is wrong on malformed JSON, a missing key, a key of another type, or
// any other key.
[[nodiscard]] Result<GrantDocument> parse_grant_document(std::string_view json_text);

}  // namespace platform
