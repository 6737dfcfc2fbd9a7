// The pages compiled into the program and the rules by which the local origin serves them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class AppBuilder;

// One stored page: its bytes as one Brotli stream (RFC 7932,
// https://www.rfc-editor.org/rfc/rfc7932) and the exact length they unpack to, which bounds the
// decoder's output buffer.
struct AssetEntry {
  std::span<const std::uint8_t> compressed;
  std::size_t unpacked_size = 0;
};

// An asset key ("/index.html") with its entry; the key and the bytes are compiled-in constants.
struct AssetKeyEntry {
  std::string_view key;
  AssetEntry entry;
};

// The interface behind which the application's pages reach the platform.
class AssetProvider {
 public:
  virtual ~AssetProvider() = default;

  // Called once while the application is being assembled, on the main thread.
  virtual void prepare_assets(AppBuilder& app) = 0;
  // The bytes of `key` unpacked into a fresh buffer, or none when no such key is stored (keys are
  // compared byte for byte) or its bytes do not unpack. Any thread.
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> get_asset(
      std::string_view key) const = 0;
  // Every key with its bytes as stored, in key order. Any thread.
  [[nodiscard]] virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>>
  list_assets() const = 0;
  // The content-security hashes recorded for all pages and for page `key`, as source texts
  // ("'sha256-…'"). Any thread.
  [[nodiscard]] virtual std::vector<std::string> page_csp_hashes(std::string_view key) const = 0;
};

// A fixed map from key to stored page over compiled-in constants, referred to in place.
// The entries must be sorted by key in ascending byte order with no key twice.
class AssetTable final : public AssetProvider {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const AssetKeyEntry> entries) : entries_(entries) {}

  void prepare_assets(AppBuilder& app) override;
  std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const override;
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_assets()
      const override;
  std::vector<std::string> page_csp_hashes(std::string_view key) const override;

  std::span<const AssetKeyEntry> entries() const { return entries_; }

 private:
  std::span<const AssetKeyEntry> entries_;
};

// The answer to one request to the local origin.
struct LocalPageResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Answers a request to the local origin. `target` is the request's path with any query and
// fragment ("/", "/index.html?server=1", "/app"); `allow_origin` is the origin of the window's
// start address, sent back as Access-Control-Allow-Origin; the answer also refuses to be framed.
// Every path falls back to
// "/index.html"; status 500 only when that too is missing. Any thread.
[[nodiscard]] LocalPageResponse serve_local_page(const AssetProvider& assets,
                                                 std::string_view target,
                                                 std::string_view allow_origin);

// The asset key names that a request target is looked up under, in order of preference.
[[nodiscard]] std::vector<std::string> local_page_candidates(std::string_view target);

}  // namespace platform
