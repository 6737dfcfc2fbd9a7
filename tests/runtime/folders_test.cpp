// The per-user folders: data folder from the desktop's data home, Downloads from the XDG user
// directories (made when missing), else $HOME/Downloads when it exists, else none.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/runtime/files.h"
#include "platform/runtime/known_folders.h"
#include "runtime_fixture.h"

namespace platform::testing {
namespace {

// Wraps a fixed map as an EnvironmentReader, so the XDG lookups never see the real process
// environment. The lambda captures the map by value, so the reader still works after the argument
// is gone. A name missing from the map reads as unset (nullopt), which is not the same as a name
// set to an empty string.
EnvironmentReader fake_env(std::map<std::string, std::string> values) {
  return [values](std::string_view name) -> std::optional<std::string> {
    auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

// Gives each test its own empty home directory under /tmp, and removes it with everything in it
// afterwards.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern has to be a writable char
    // array. The ASSERT stops SetUp when no directory could be made.
    char pattern[] = "/tmp/runtime-home-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(home); }
  std::filesystem::path home;
};

TEST_F(FoldersTest, DataHome) {
  // An absolute XDG_DATA_HOME is taken as it is. A relative one is ignored and HOME plus
  // /.local/share is used, so HOME "/h" gives "/h/.local/share". With neither variable set there
  // is no data home at all.
  EXPECT_EQ(xdg_data_home(fake_env({{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/h"}})), "/x/data");
  EXPECT_EQ(xdg_data_home(fake_env({{"XDG_DATA_HOME", "relative"}, {"HOME", "/h"}})),
            "/h/.local/share");
  EXPECT_EQ(xdg_data_home(fake_env({})), std::nullopt);
}

TEST_F(FoldersTest, DownloadDirFromUserDirs) {
  // The user-dirs file is read from $HOME/.config, so that directory must exist before any case
  // can write the file.
  ASSERT_TRUE(make_directories(home / ".config").ok());
  const auto env = fake_env({{"HOME", home.string()}});
  EXPECT_EQ(xdg_download_dir(env), std::nullopt);  // no file
  struct Case {
    const char* line;
    std::optional<std::filesystem::path> expected;
  };
  // Each case rewrites the whole file with another key first, so the parser has to skip lines it
  // does not want. "$HOME" expands to the fake HOME and a quoted absolute path is kept. A bare
  // home, an unquoted relative value or a commented-out line gives no folder.
  const Case cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/받은 파일\"", home / "받은 파일"},
      {"XDG_DOWNLOAD_DIR=\"/srv/dl\"", std::filesystem::path("/srv/dl")},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"", std::nullopt},  // the home folder itself means unset
      {"XDG_DOWNLOAD_DIR=relative", std::nullopt},
      {"# XDG_DOWNLOAD_DIR=\"/commented\"", std::nullopt},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_text_file(home / ".config" / "user-dirs.dirs",
                                std::string("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n") + c.line + "\n")
                    .ok());
    EXPECT_EQ(xdg_download_dir(env), c.expected) << c.line;
  }
}

TEST_F(FoldersTest, ResolvedThroughTheBackend) {
  RuntimeApp runtime;
  // The backend is given a user-data folder and no Downloads folder. The resolutions below
  // therefore come only from these settings and from HOME.
  runtime.backend->set_known_folder(KnownFolder::user_data, home / "data");
  runtime.backend->set_known_folder(KnownFolder::downloads, std::nullopt);
  TestDescriptorOptions options;
  options.app_identifier = "app.tavik.desktop";
  runtime.assemble(options);
  // The app data folder is the backend's user-data folder joined with the descriptor's app
  // identifier.
  EXPECT_EQ(resolve_app_data_folder(runtime.app), home / "data" / "app.tavik.desktop");
  EXPECT_FALSE(path_exists(home / "data"));  // resolving creates nothing

  // The downloads fallback reads HOME from the real environment, so HOME is pointed at the test
  // home. The old value is copied before setenv, because the pointer from getenv may not stay
  // valid once the variable changes.
  const char* old_home = std::getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(resolve_downloads_folder(runtime.app), std::nullopt);  // no ~/Downloads
  std::filesystem::create_directories(home / "Downloads");
  EXPECT_EQ(resolve_downloads_folder(runtime.app), home / "Downloads");
  // A configured folder that does not exist yet is made; one that cannot be made gives way.
  runtime.backend->set_known_folder(KnownFolder::downloads, home / "다운로드");
  EXPECT_EQ(resolve_downloads_folder(runtime.app), home / "다운로드");
  EXPECT_TRUE(std::filesystem::is_directory(home / "다운로드"));
  // A plain file named "file" makes home/file/dl impossible to create. Resolution then drops the
  // configured folder and falls back to the existing $HOME/Downloads.
  std::ofstream(home / "file") << "x";
  runtime.backend->set_known_folder(KnownFolder::downloads, home / "file" / "dl");
  EXPECT_EQ(resolve_downloads_folder(runtime.app), home / "Downloads");
  if (old_home) ::setenv("HOME", saved.c_str(), 1);

  // With no user-data folder there is nothing to join the identifier to, so there is no app data
  // folder.
  runtime.backend->set_known_folder(KnownFolder::user_data, std::nullopt);
  EXPECT_EQ(resolve_app_data_folder(runtime.app), std::nullopt);
}

}  // namespace
}  // namespace platform::testing
