/*
 * Parses the JSON text of a grant document into a GrantDocument, with strict checks on its shape.
 * parse_grant_document turns the JSON library's exceptions into errors. read_document walks the
 * object's keys once, type-checks each one and rejects any unknown key, then checks that the three
 * required keys were seen.
 */
#include "platform/grants/grant_document.h"

#include <nlohmann/json.hpp>

namespace platform {
namespace {

using Json = nlohmann::json;

// Every error here is invalid_input and names the key at fault.
Error wrong_type(std::string_view key, std::string_view expected) {
  return Error{"grant document: \"" + std::string(key) + "\" must be " + std::string(expected),
               ErrorKind::invalid_input};
}

Result<std::vector<std::string>> text_list(const Json& value, std::string_view key) {
  if (!value.is_array()) return wrong_type(key, "a list of texts");
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const Json& item : value) {
    // A single element that is not text fails the whole list; no partial list is kept.
    if (!item.is_string()) return wrong_type(key, "a list of texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

Result<GrantDocument> read_document(const Json& json) {
  if (!json.is_object())
    return Error{"grant document: not a JSON object", ErrorKind::invalid_input};
  GrantDocument document;
  bool has_identifier = false;
  bool has_windows = false;
  bool has_permissions = false;
  // Keys are handled in the order met, and the first bad one returns at once.
  for (const auto& [key, value] : json.items()) {
    if (key == "identifier" || key == "description") {
      if (!value.is_string()) return wrong_type(key, "a text");
      (key == "identifier" ? document.identifier : document.description) = value.get<std::string>();
      // Presence is tracked apart from the values, because an empty value such as "windows": [] is
      // present and valid.
      has_identifier = has_identifier || key == "identifier";
    } else if (key == "windows" || key == "webviews" || key == "permissions") {
      Result<std::vector<std::string>> texts = text_list(value, key);
      if (!texts) return texts.error();
      if (key == "windows") {
        document.windows = std::move(*texts);
        has_windows = true;
      } else if (key == "webviews") {
        document.webviews = std::move(*texts);
      } else {
        document.permissions = std::move(*texts);
        has_permissions = true;
      }
    } else if (key == "local") {
      if (!value.is_boolean()) return wrong_type(key, "true or false");
      document.local = value.get<bool>();
    } else if (key == "remote") {
      // For example, {"urls": [], "x": 1} fails here because it has two keys.
      if (!value.is_object() || value.size() != 1 || !value.contains("urls")) {
        return wrong_type(key, "an object whose one key is \"urls\"");
      }
      // Errors in the inner list are reported under the key "remote.urls".
      Result<std::vector<std::string>> urls = text_list(value.at("urls"), "remote.urls");
      if (!urls) return urls.error();
      document.remote_urls = std::move(*urls);
    } else {
      return Error{"grant document: unknown key \"" + key + "\"", ErrorKind::invalid_input};
    }
  }
  // The order of these checks decides which missing key is reported when several are absent.
  if (!has_identifier)
    return Error{"grant document: \"identifier\" is missing", ErrorKind::invalid_input};
  if (!has_windows)
    return Error{"grant document: \"windows\" is missing", ErrorKind::invalid_input};
  if (!has_permissions)
    return Error{"grant document: \"permissions\" is missing", ErrorKind::invalid_input};
  return document;
}

}  // namespace

Result<GrantDocument> parse_grant_document(std::string_view json_text) {
  try {
    // Malformed text makes Json::parse throw. The type checks above run before every get and at,
    // so well-formed text is reported through the specific messages instead.
    return read_document(Json::parse(json_text));
  } catch (const Json::exception& failure) {
    return Error{std::string("grant document: ") + failure.what(), ErrorKind::invalid_input};
  }
}

}  // namespace platform
