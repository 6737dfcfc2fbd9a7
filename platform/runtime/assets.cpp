#include "platform/runtime/assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace platform {
namespace {

const AssetEntry* find_entry(std::span<const AssetKeyEntry> entries, std::string_view key) {
  const auto it = std::lower_bound(
      entries.begin(), entries.end(), key,
      [](const AssetKeyEntry& entry, std::string_view wanted) { return entry.key < wanted; });
  if (it == entries.end() || it->key != key) return nullptr;
  return &it->entry;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding of the URL Standard (its "percent-decode"): a "%" not
// followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

void AssetTable::prepare_assets(AppBuilder&) {}

std::optional<std::vector<std::uint8_t>> AssetTable::get_asset(std::string_view key) const {
  const AssetEntry* entry = find_entry(entries_, key);
  if (entry == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out(entry->unpacked_size);
  std::size_t decoded = out.size();
  // The output buffer is exactly the recorded size: a stream that would unpack to more stops with
  // "needs more output" and is treated as damaged rather than grown into.
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      entry->compressed.size(), entry->compressed.data(), &decoded, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != out.size()) return std::nullopt;
  return out;
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> AssetTable::list_assets()
    const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> out;
  out.reserve(entries_.size());
  for (const AssetKeyEntry& item : entries_) out.emplace_back(item.key, item.entry.compressed);
  return out;
}

std::vector<std::string> AssetTable::page_csp_hashes(std::string_view) const { return {}; }

std::vector<std::string> local_page_candidates(std::string_view target) {
  const std::size_t cut = target.find_first_of("?#");
  std::string_view path = target.substr(0, cut);
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string name = percent_decode(path);
  if (name.empty()) name = "index.html";
  return {"/" + name, "/" + name + ".html", "/" + name + "/index.html", "/index.html"};
}

LocalPageResponse serve_local_page(const AssetProvider& assets, std::string_view target,
                                   std::string_view allow_origin) {
  LocalPageResponse response;
  for (const std::string& key : local_page_candidates(target)) {
    if (auto bytes = assets.get_asset(key)) {
      response.status = 200;
      response.content_type = "text/html";
      response.headers.emplace_back("Access-Control-Allow-Origin", std::string(allow_origin));
      // A local page is only ever a top-level document: in a frame of a foreign page it could be
      // made to run its commands for that page (a click on a hidden form).
      response.headers.emplace_back("Content-Security-Policy", "frame-ancestors 'none'");
      response.headers.emplace_back("X-Frame-Options", "DENY");
      response.body = std::move(*bytes);
      return response;
    }
  }
  response.status = 500;
  return response;
}

}  // namespace platform
