/*
 * Gives the URL tests their data and the URL API's view of a parsed address. load_json passes the
 * raw file text through replace_lone_surrogates, which reads each escape with hex4, before
 * nlohmann parses it; api_getter adds the punctuation the API shows.
 */
#include "tests/url/url_test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace url_test {

std::optional<std::string> conformance_dir() {
  const std::string dir = TAVIK_CONFORMANCE_DIR;
  if (dir.empty() || !std::filesystem::is_directory(dir)) return std::nullopt;
  return dir;
}

namespace {

// Reads up to four hex digits of either case into a value, or -1 at the first other character;
// "00e9" gives 0xe9.
int hex4(std::string_view s) {
  int value = 0;
  for (char c : s) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= c - '0';
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      value |= (c | 0x20) - 'a' + 10;
    } else {
      return -1;
    }
  }
  return value;
}

// Rewrites "\uD800"-style escapes that do not form a surrogate pair as "\uFFFD".
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  auto unit_at = [&](std::size_t at) -> int {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    return hex4(std::string_view(text).substr(at + 2, 4));
  };
  while (i < text.size()) {
    if (text[i] != '\\') {
      out.push_back(text[i++]);
      continue;
    }
    const int unit = unit_at(i);
    if (unit < 0) {  // another escape: copy it whole
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const int next = unit_at(i + 6);
      if (next >= 0xdc00 && next <= 0xdfff) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
      out.append("\\uFFFD");
    } else if (unit >= 0xdc00 && unit <= 0xdfff) {
      out.append("\\uFFFD");
    } else {
      out.append(text, i, 6);
    }
    i += 6;
  }
  return out;
}

}  // namespace

nlohmann::json load_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

// An empty text still gets a one-byte block so data_ is never null; size_ stays 0, so view() is
// empty.
ExactBuffer::ExactBuffer(std::string_view text)
    : data_(new char[text.size() == 0 ? 1 : text.size()]), size_(text.size()) {
  if (size_ != 0) std::memcpy(data_.get(), text.data(), size_);
}

std::string api_getter(const platform::ParsedAddress& a, std::string_view name) {
  if (name == "href") return std::string(a.href());
  if (name == "protocol") return std::string(a.scheme()) + ":";
  if (name == "username") return std::string(a.username());
  if (name == "password") return std::string(a.password());
  if (name == "host") {
    std::string host(a.hostname());
    if (!a.port().empty()) host += ":" + std::string(a.port());
    return host;
  }
  if (name == "hostname") return std::string(a.hostname());
  if (name == "port") return std::string(a.port());
  if (name == "pathname") return std::string(a.pathname());
  // As in the URL API, "?" and "#" are added only when the part is non-empty.
  if (name == "search") return a.search().empty() ? "" : "?" + std::string(a.search());
  if (name == "hash") return a.hash().empty() ? "" : "#" + std::string(a.hash());
  if (name == "origin") return a.origin_text();
  return "<unknown getter " + std::string(name) + ">";
}

}  // namespace url_test
