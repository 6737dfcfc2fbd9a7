// The built application descriptor: settings, identity, icon, grants, assets and page scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "boot/embedded_assets.h"
#include "descriptor/app_settings.h"
#include "descriptor/build_app_descriptor.h"
#include "descriptor/product_identity.h"
#include "descriptor/shell_permissions.h"
#include "icons/default_icon.h"
#include "platform/grants/platform_tables.h"
#include "platform/runtime/page_scripts.h"

namespace {

using platform::AppDescriptor;

// Each test builds its own descriptor from the compiled-in asset table, so no test sees another's
// changes.
AppDescriptor build() { return tavik::build_app_descriptor(tavik::embedded_asset_table()); }

// Reads a file from the source tree as raw bytes. A missing file yields an empty string, which the
// callers assert against.
std::string read_source(const char* relative) {
  std::ifstream in(std::string(TAVIK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Standard base64 (RFC 4648) with padding; an empty result for anything malformed.
std::string base64_decode(std::string_view text) {
  // Each character's index in this alphabet is its 6-bit value.
  static constexpr std::string_view ALPHABET =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Input must come in whole 4-character groups. Four characters give 24 bits, which is three
  // bytes.
  if (text.size() % 4 != 0) return {};
  std::string out;
  unsigned bits = 0;
  int count = 0;
  // bits collects 6 bits per character and is never cleared. Unsigned shifts drop its high bits,
  // and only the low count+8 bits are ever read.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      // Padding is only allowed in the last two places, and the loop stops at the first "=". For a
      // final group "xy==", x and y give 12 bits: one byte is written and the leftover 4 bits are
      // dropped.
      if (i + 2 < text.size()) return {};
      break;
    }
    const std::size_t v = ALPHABET.find(text[i]);
    if (v == std::string_view::npos) return {};
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    // Once 8 or more bits are pending, the oldest 8 form the next byte, and count keeps the number
    // still waiting.
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// Pins the product's own values; the desktop-only options stay unset.
TEST(AppDescriptorTest, SettingsCarryOnlyTheProgramsOwnValues) {
  const AppDescriptor d = build();
  const platform::AppSettings& s = d.app_settings;
  EXPECT_EQ(s.product_name, "Tavik");
  EXPECT_EQ(s.app_version, "0.1.8");
  EXPECT_EQ(s.app_identifier, "app.tavik.desktop");
  EXPECT_TRUE(s.expose_page_api);
  EXPECT_EQ(s.page_dir, "../boot");
  EXPECT_EQ(s.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                      "icons/128x128@2x.png", "icons/icon.icns",
                                                      "icons/icon.ico"}));
  // The shell creates both windows itself; the descriptor defines none.
  EXPECT_TRUE(s.windows.empty());
  // Neither a content security policy, a development URL nor a tray icon is set.
  EXPECT_FALSE(s.content_security_policy);
  EXPECT_FALSE(s.dev_url);
  EXPECT_FALSE(s.tray_icon);
}

// The endpoint list and the updater module setting must agree: the module holds exactly the
// endpoints array and the public key, nothing else.
TEST(AppDescriptorTest, UpdaterSettingsHoldOneHttpsEndpointAndTheKey) {
  const AppDescriptor d = build();
  const platform::AppSettings& s = d.app_settings;
  ASSERT_EQ(s.update_endpoints.size(), 1u);
  EXPECT_TRUE(s.update_endpoints[0].starts_with("https://"));
  EXPECT_TRUE(s.update_endpoints[0].ends_with("/latest.json"));
  // No "{{" may remain in the endpoint address.
  EXPECT_EQ(s.update_endpoints[0].find("{{"), std::string::npos);

  ASSERT_EQ(s.module_settings.size(), 1u);
  const nlohmann::json& updater = s.module_settings.at("updater");
  ASSERT_TRUE(updater.is_object());
  EXPECT_EQ(updater.size(), 2u);
  EXPECT_EQ(updater.at("endpoints"), nlohmann::json::array({s.update_endpoints[0]}));
  EXPECT_EQ(updater.at("pubkey"), s.update_public_key);
}

// 152 characters is a whole number of 4-character groups, so the decoder's length check passes.
TEST(AppDescriptorTest, PublicKeyIsABase64MinisignPublicKeyFile) {
  const std::string key = build().app_settings.update_public_key;
  EXPECT_EQ(key.size(), 152u);
  const std::string file = base64_decode(key);
  ASSERT_FALSE(file.empty());
  // A comment line and a key line, each ended by a line break.
  const std::size_t first_break = file.find('\n');
  ASSERT_NE(first_break, std::string::npos);
  EXPECT_TRUE(file.starts_with("untrusted comment: "));
  ASSERT_TRUE(file.ends_with("\n"));
  // The key line runs from after the first break up to, but not including, the final break. For
  // "c\nk\n": size 4, first_break 1, substr(2, 1) gives "k".
  const std::string key_line = file.substr(first_break + 1, file.size() - first_break - 2);
  EXPECT_EQ(key_line.find('\n'), std::string::npos);
  // The key line: "Ed", an 8-byte key identifier and a 32-byte Ed25519 key.
  const std::string key_bytes = base64_decode(key_line);
  // The key line is itself base64. Its decoded length must be exactly 2 + 8 + 32 bytes.
  ASSERT_EQ(key_bytes.size(), 42u);
  EXPECT_EQ(key_bytes.substr(0, 2), "Ed");
}

TEST(AppDescriptorTest, ProductIdentity) {
  const AppDescriptor d = build();
  const platform::ProductIdentity& p = d.product_identity;
  EXPECT_EQ(p.display_name, "Tavik");
  // The version parses into three numbers with both trailing text parts empty.
  EXPECT_EQ(p.package_version, (platform::SemanticVersion{0, 1, 8, "", ""}));
  EXPECT_EQ(p.package_authors, "Tavik Inc.");
  EXPECT_EQ(p.package_summary, "타빅 데스크톱 — AI 네이티브 메신저");
  EXPECT_EQ(p.package_name, "tavik-desktop");
  // The compiled-in text itself, not a copy.
  EXPECT_EQ(p.package_summary.data(), tavik::PACKAGE_SUMMARY);

  // Version text that is not three dot-separated numbers is refused: "0.1" lacks a part and
  // "v0.1.8" has a prefix.
  EXPECT_FALSE(tavik::make_product_identity("0.1"));
  EXPECT_FALSE(tavik::make_product_identity("v0.1.8"));
}

TEST(AppDescriptorTest, DefaultIconIsTheCompiledInPixelsInPlace) {
  AppDescriptor built = build();
  // Moving the descriptor must keep the icon's pixel view pointing at the compiled-in array.
  const AppDescriptor d = std::move(built);  // the value is moved to the main thread
  EXPECT_EQ(d.default_icon.width, 32u);
  EXPECT_EQ(d.default_icon.height, 32u);
  // 4096 bytes is 32 × 32 pixels × 4 bytes, and index 3 is the first pixel's alpha byte.
  ASSERT_EQ(d.default_icon.pixels.size(), 4096u);
  EXPECT_EQ(d.default_icon.pixels.data(), tavik::DEFAULT_ICON_RGBA);
  // owned stays empty, since pixels refers to the compiled-in bytes in place.
  EXPECT_TRUE(d.default_icon.owned.empty());
  EXPECT_EQ(d.default_icon.pixels[3], 0) << "corner pixel (0, 0) is fully transparent";
}

TEST(AppDescriptorTest, GrantsTablesAndEmptyDenials) {
  const AppDescriptor d = build();
  // The counts are pinned, so adding or removing a table or a granted command fails this test
  // until the numbers are updated.
  EXPECT_EQ(d.permission_tables.size(), 16u);
  EXPECT_TRUE(d.permission_tables.contains(platform::APP_PERMISSION_TABLE_KEY));
  EXPECT_EQ(d.command_grants.size(), 104u);
  for (std::string_view command : tavik::SHELL_PERMISSION_COMMANDS) {
    EXPECT_TRUE(d.command_grants.contains(command)) << command;
  }
  // The bootstrap page's drag strip sends these two.
  EXPECT_TRUE(d.command_grants.contains(platform::WINDOW_START_DRAGGING_COMMAND));
  EXPECT_TRUE(d.command_grants.contains(platform::WINDOW_TOGGLE_MAXIMIZE_COMMAND));
  // Every granted command carries the same number of entries.
  for (const auto& [key, entries] : d.command_grants) EXPECT_EQ(entries.size(), 4u) << key;
  EXPECT_TRUE(d.denied_commands.empty());
  EXPECT_TRUE(d.command_scopes.empty());
  EXPECT_TRUE(d.global_scopes.empty());
  EXPECT_TRUE(d.has_shell_permissions);
}

// At the table level only the exact key "/index.html" is found. The fallbacks for "/", "" and
// "/app" belong to serve_local_page and are not made here.
TEST(AppDescriptorTest, AssetTableServesOnlyTheBootstrapPage) {
  const AppDescriptor d = build();
  ASSERT_TRUE(d.asset_table);
  const platform::AssetProvider& assets = *d.asset_table;
  const auto page = assets.get_asset("/index.html");
  ASSERT_TRUE(page);
  const std::string source = read_source("boot/index.html");
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(std::string(page->begin(), page->end()), source);
  for (std::string_view other : {"/", "", "index.html", "/INDEX.html", "/index.html/", "/app"}) {
    EXPECT_FALSE(assets.get_asset(other)) << other;
  }
  EXPECT_TRUE(assets.page_csp_hashes("/index.html").empty());
  EXPECT_TRUE(assets.page_csp_hashes("/").empty());

  const auto listed = assets.list_assets();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first, "/index.html");
  // Stored as the compiled-in bytes, referred to in place and smaller than the page.
  const platform::AssetTable embedded = tavik::embedded_asset_table();
  // The listing gives the stored compressed bytes in place, by pointer. Their size being below the
  // source's size shows they are not the unpacked page.
  EXPECT_EQ(listed[0].second.data(), embedded.entries()[0].entry.compressed.data());
  EXPECT_LT(listed[0].second.size(), source.size());
}

// The descriptor's first six scripts are the platform's own strings by pointer, in the same order,
// not copies.
TEST(AppDescriptorTest, PageScriptsAreThePlatformsSixCoreFirst) {
  const AppDescriptor d = build();
  const std::vector<std::string_view>& platform_scripts = platform::platform_page_scripts();
  ASSERT_EQ(d.page_api_scripts.size(), 6u);
  ASSERT_EQ(platform_scripts.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(d.page_api_scripts[i].data(), platform_scripts[i].data()) << "script " << i;
  }
  // The core interface defines the page API; each module script first tests that it exists.
  EXPECT_NE(d.page_api_scripts[0].find("__host"), std::string_view::npos);
}

// The page's user texts, exactly; each must appear in the page as served.
TEST(BootstrapPageTest, CarriesItsTextsExactly) {
  // The check runs on the page as served, after it is unpacked from the table.
  const auto page = tavik::embedded_asset_table().get_asset("/index.html");
  ASSERT_TRUE(page);
  const std::string text(page->begin(), page->end());
  const char* texts[] = {
      "<html lang=\"ko\">",
      "<meta charset=\"utf-8\">",
      "<title>타빅</title>",
      "<div id=\"msg\" class=\"msg\">인터넷 연결을 확인해 주세요.<br>연결되면 바로 이어서 "
      "열려요.</div>",
      ">회사 서버로 접속</button>",
      "<h2>회사 서버로 접속</h2>",
      "회사에 설치된 타빅 서버 주소를 적어 주세요.<br>"
      "인터넷이 안 되는 곳도 이 주소로 바로 들어가요. 한 번 정하면 이 앱이 기억해요.",
      "placeholder=\"https://tavik.회사도메인\"",
      ">타빅 클라우드로</button>",
      "class=\"btn primary\" type=\"button\">이 서버로 접속</button>",
      "'인터넷 연결을 확인해 주세요.', '연결되면 바로 이어서 열려요.'",
      "'회사 서버(' + base.replace(/^https?:\\/\\//, '') + ')에 닿지 않아요.'",
      "'사내망·VPN 연결을 확인해 주세요.'",
      "'지금: 타빅 클라우드(tavik.app)'",
      "'지금: ' + base",
      "'주소를 확인해 주세요 (예: https://tavik.회사도메인)'",
      "var CLOUD = 'https://tavik.app';",
      "'/favicon.svg?v=2&ts=' + Date.now()",
  };
  // Each text is matched as an exact substring, quotes and escapes included, so any rewording or
  // reordering inside it fails.
  for (const char* expected : texts) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  // The drag strip and the bridge are the ones the platform's core page script provides.
  EXPECT_NE(text.find("<div class=\"drag\" " + std::string(platform::DRAG_REGION_ATTRIBUTE) + ">"),
            std::string::npos);
  // The page guards each step of the path to core.invoke on the platform's API object before
  // calling it.
  const std::string api = "window." + std::string(platform::PAGE_API_OBJECT);
  EXPECT_NE(text.find(api + " && " + api + ".core && " + api + ".core.invoke"), std::string::npos);
  // The page answers no liveness probe and sets no zoom hook of the shell.
  EXPECT_EQ(text.find("__tavik"), std::string::npos);
  EXPECT_EQ(text.find("'alive'"), std::string::npos);
}

}  // namespace
