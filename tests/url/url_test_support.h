// Loading the URL conformance data, and the URL API's view of a parsed address.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url/address.h"

namespace url_test {

// The conformance folder, or none when it is not present on this machine.
std::optional<std::string> conformance_dir();

// Reads a JSON file whose strings may hold lone UTF-16 surrogate escapes; each becomes U+FFFD, as
// a browser reads them.
nlohmann::json load_json(const std::string& path);

// A copy of `text` in a heap block of exactly its size, so reads past the end are caught by ASan.
class ExactBuffer {
 public:
  explicit ExactBuffer(std::string_view text);
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

// The URL API's getters, punctuation included.
std::string api_getter(const platform::ParsedAddress& address, std::string_view name);

}  // namespace url_test
