// Files the program owns are replaced whole; reading insists on UTF-8.
#include "platform/runtime/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/runtime-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(FilesTest, WriteReplacesTheWholeFileAndLeavesNoTemporary) {
  const auto path = folder / "server";
  ASSERT_TRUE(write_text_file(path, "https://a-long-address.example/").ok());
  ASSERT_TRUE(write_text_file(path, "https://b.example/").ok());
  auto text = read_text_file(path);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "https://b.example/");  // no tail of the longer old text
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(FilesTest, FailedWriteLeavesTheOldFile) {
  const auto path = folder / "zoom";
  ASSERT_TRUE(write_text_file(path, "1.1").ok());
  // A folder in the way of the rename: the write fails and the old text stays readable.
  const auto blocked = folder / "blocked";
  std::filesystem::create_directories(blocked / "inner");
  EXPECT_FALSE(write_text_file(blocked, "x").ok());
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inner"));
  EXPECT_EQ(*read_text_file(path), "1.1");
  std::size_t entries = 0;  // "zoom" and "blocked": the failed write left no temporary behind
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2u);
  EXPECT_FALSE(write_text_file(folder / "missing" / "zoom", "1.0").ok());
}

TEST_F(FilesTest, ReadRefusesInvalidUtf8AndMissingFiles) {
  const auto path = folder / "bad";
  std::ofstream(path, std::ios::binary) << "ok\xff";
  EXPECT_FALSE(read_text_file(path).ok());
  EXPECT_FALSE(read_text_file(folder / "none").ok());
  ASSERT_TRUE(write_text_file(path, "한국어").ok());
  EXPECT_EQ(*read_text_file(path), "한국어");
}

// Only a regular file within the cap is read; a FIFO without a writer answers at once instead of
// waiting for one, whatever name leads to it.
TEST_F(FilesTest, ReadTakesOnlyRegularFilesWithinTheCap) {
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder / "fifo", folder / "link-to-fifo");
  std::ofstream(folder / "exact", std::ios::binary) << std::string(16, 'x');
  std::ofstream(folder / "over", std::ios::binary) << std::string(17, 'x');
  std::ofstream(folder / "huge", std::ios::binary) << std::string(DEFAULT_TEXT_FILE_CAP + 1, 'x');
  struct Case {
    std::filesystem::path path;
    std::size_t cap;
    bool readable;
  };
  const Case cases[] = {
      {folder / "exact", 16, true},
      {folder / "over", 16, false},
      {folder / "huge", DEFAULT_TEXT_FILE_CAP, false},
      {folder / "fifo", 16, false},
      {folder / "link-to-fifo", 16, false},
      {"/dev/zero", 16, false},  // a device that never ends
      {folder, 16, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_text_file(c.path, c.cap).ok(), c.readable) << c.path;
  }
}

TEST_F(FilesTest, FolderOperations) {
  const auto deep = folder / "a" / "b";
  ASSERT_TRUE(make_directories(deep).ok());
  EXPECT_TRUE(make_directories(deep).ok());  // existing folder is success
  EXPECT_TRUE(path_exists(deep));
  EXPECT_EQ(parent_folder(deep / "f"), deep);
  EXPECT_EQ(parent_folder("f"), std::nullopt);
  EXPECT_FALSE(delete_file(deep / "f").ok());
  ASSERT_TRUE(write_text_file(deep / "f", "x").ok());
  EXPECT_TRUE(delete_file(deep / "f").ok());
  EXPECT_FALSE(path_exists(deep / "f"));
}

TEST(PathText, JoinAndLeafName) {
  EXPECT_EQ(join_path("/d", "a.txt"), std::filesystem::path("/d/a.txt"));
  EXPECT_EQ(join_path("/d", "/etc/passwd"), std::filesystem::path("/d/etc/passwd"));
  struct Case {
    const char* path;
    std::optional<std::string> leaf;
  };
  const Case cases[] = {{"/d/report.pdf", "report.pdf"},
                        {"/d/", std::nullopt},
                        {"", std::nullopt},
                        {"/", std::nullopt},
                        {"/d/a\xff.txt", "a\xEF\xBF\xBD.txt"}};
  for (const Case& c : cases) EXPECT_EQ(path_leaf_name(c.path), c.leaf) << c.path;
}

}  // namespace
}  // namespace platform
