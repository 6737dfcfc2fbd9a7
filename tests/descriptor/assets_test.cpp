// The asset table's unpacking and the local origin's serving rules.
#include "platform/runtime/assets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "boot/embedded_assets.h"

namespace {

using platform::AssetProvider;

// Pages by key, stored unpacked: enough to show which key a request is served from.
class PagesByKey final : public AssetProvider {
 public:
  explicit PagesByKey(std::map<std::string, std::string, std::less<>> pages)
      : pages_(std::move(pages)) {}
  void prepare_assets(platform::AppBuilder&) override {}
  std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const override {
    const auto it = pages_.find(key);
    if (it == pages_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
  }
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_assets()
      const override {
    return {};
  }
  std::vector<std::string> page_csp_hashes(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string, std::less<>> pages_;
};

std::string body_text(const platform::LocalPageResponse& response) {
  return {response.body.begin(), response.body.end()};
}

TEST(LocalPageTest, EveryPathOfTheLocalOriginFindsAPage) {
  const PagesByKey pages({{"/index.html", "boot"},
                          {"/about", "about"},
                          {"/about.html", "about.html"},
                          {"/about/index.html", "about/"},
                          {"/help.html", "help"},
                          {"/help/index.html", "help/"},
                          {"/docs/index.html", "docs"},
                          {"/a b", "spaced"}});
  struct Case {
    const char* target;
    const char* served;
  };
  const Case cases[] = {
      {"/", "boot"},                     // the root stands for index.html
      {"", "boot"},                      // so does an empty path
      {"/index.html", "boot"},           // the name itself
      {"/index.html?server=1", "boot"},  // the query is not part of the name
      {"/?server=1#top", "boot"},        // nor the fragment
      {"/#x?y", "boot"},                 // cut at the first of "?" and "#"
      {"/about", "about"},               // the name itself before the other forms
      {"/about/", "about"},              // one trailing "/" removed
      {"/help", "help"},                 // then the name + ".html", before "/index.html"
      {"/docs", "docs"},                 // then the name + "/index.html"
      {"/docs/", "docs"},
      {"/a%20b", "spaced"},        // percent-decoded before the look-up
      {"/a%2", "boot"},            // an incomplete escape stays as it is
      {"/app", "boot"},            // anything else falls back to index.html
      {"/about//", "boot"},        // only one "/" is removed, so no name matches
      {"/INDEX.html", "boot"},     // keys are compared byte for byte
      {"/../index.html", "boot"},  // no file system: just another key
  };
  for (const Case& c : cases) {
    const platform::LocalPageResponse response =
        platform::serve_local_page(pages, c.target, "http://tavik.localhost");
    EXPECT_EQ(response.status, 200) << c.target;
    EXPECT_EQ(body_text(response), c.served) << c.target;
  }
}

// The answer names its type and the allowed origin, and refuses to be framed.
TEST(LocalPageTest, AnswerCarriesTypeAllowedOriginAndNoFraming) {
  const platform::AssetTable table = tavik::embedded_asset_table();
  const platform::LocalPageResponse response =
      platform::serve_local_page(table, "/app?x=1", "http://tavik.localhost");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "text/html");
  using Headers = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", "http://tavik.localhost"},
                                       {"Content-Security-Policy", "frame-ancestors 'none'"},
                                       {"X-Frame-Options", "DENY"}}));
  EXPECT_EQ(response.body, table.get_asset("/index.html").value());

  // Without a bootstrap page nothing can be found: an error, not an empty page.
  const platform::AssetTable empty;
  EXPECT_EQ(platform::serve_local_page(empty, "/", "http://tavik.localhost").status, 500);
}

TEST(AssetTableTest, UnpacksOnlyIntoTheRecordedSize) {
  const platform::AssetTable embedded = tavik::embedded_asset_table();
  const platform::AssetKeyEntry stored = embedded.entries()[0];
  const std::size_t size = stored.entry.unpacked_size;
  ASSERT_TRUE(embedded.get_asset("/index.html"));
  EXPECT_EQ(embedded.get_asset("/index.html")->size(), size);

  // A recorded size that does not match the stream, or a damaged stream, yields none.
  const std::vector<std::uint8_t> damaged(stored.entry.compressed.begin(),
                                          stored.entry.compressed.end() - 1);
  const platform::AssetKeyEntry variants[][1] = {
      {{"/index.html", {stored.entry.compressed, size - 1}}},
      {{"/index.html", {stored.entry.compressed, size + 1}}},
      {{"/index.html", {damaged, size}}},
  };
  for (const auto& entries : variants) {
    EXPECT_FALSE(platform::AssetTable(entries).get_asset("/index.html"));
  }
}

TEST(AssetTableTest, FindsEveryKeyOfASortedTable) {
  const platform::AssetKeyEntry stored = tavik::embedded_asset_table().entries()[0];
  const platform::AssetKeyEntry entries[] = {
      {"/a.html", stored.entry}, {"/index.html", stored.entry}, {"/z/index.html", stored.entry}};
  const platform::AssetTable table(entries);
  for (std::string_view key : {"/a.html", "/index.html", "/z/index.html"}) {
    EXPECT_TRUE(table.get_asset(key)) << key;
  }
  for (std::string_view key : {"/", "/b.html", "/zz", ""})
    EXPECT_FALSE(table.get_asset(key)) << key;
  ASSERT_EQ(table.list_assets().size(), 3u);
  EXPECT_EQ(table.list_assets()[2].first, "/z/index.html");
}

}  // namespace
