// Downloads of window "main": the name (announced or from the address), its cleaning, the folder,
// the numbering, the reservation of names under way, and the completion notice.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/known_folders.h"
#include "src/downloads.h"
#include "tests/shell/features_fixture.h"

namespace tavik {
namespace {

using test::FeaturesFixture;
namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::string_view FALLBACK = "받은 파일";

TEST(CleanDownloadName, OneSafePlainName) {
  struct Case {
    std::string raw;
    std::string name;
  };
  const Case cases[] = {
      {"a/b:c?.txt", "a_b_c_.txt"},
      {"\"*/:<>?\\|", "_________"},            // the nine characters
      {"../../etc/passwd", "_.._etc_passwd"},  // no way out of the folder
      {"..\\..\\boot.ini", "_.._boot.ini"},
      {"..hidden..", "hidden"},
      {".bashrc", "bashrc"},
      {"name.", "name"},
      {"a .", "a "},  // white space before trailing dots stays
      {". .", " "},   // dots around white space leave it
      {"...", std::string(FALLBACK)},
      {" \t ", std::string(FALLBACK)},
      {" . ", std::string(FALLBACK)},  // white space around dots
      {"", std::string(FALLBACK)},
      {"\u3000보고서.pdf\u00a0", "보고서.pdf"},  // every White_Space character
      {"tab\there", "tab\there"},                // control characters pass
      {"report%20final.pdf", "report%20final.pdf"},
      {"\0report.pdf"s, "_report.pdf"},  // no name here can hold U+0000
      {"nul\0after.bin"s, "nul_after.bin"},
      {"\0"s, "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(clean_download_name(c.raw), c.name);
  }
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Names longer than the file system takes lose the end of their stem, whole characters only, and
// keep their extension and counter.
TEST(NumberedFileName, FitsTheLongestNameAtACharacterBoundary) {
  const std::string hangul = repeat("가", 100);  // 300 bytes
  struct Case {
    std::string name;
    unsigned number;
    std::size_t longest;
    std::string expected;
  };
  const Case cases[] = {
      {"archive.tar.gz", 0, 255, "archive.tar.gz"},
      {"archive.tar.gz", 2, 255, "archive.tar (2).gz"},
      {"README", 1, 255, "README (1)"},
      {hangul + ".pdf", 0, 255, repeat("가", 83) + ".pdf"},      // 253 bytes
      {hangul + ".pdf", 1, 255, repeat("가", 82) + " (1).pdf"},  // 254 bytes
      {hangul + ".pdf", 1000, 255, repeat("가", 81) + " (1000).pdf"},
      {hangul, 12, 255, repeat("가", 83) + " (12)"},
      {"abcdef.txt", 0, 8, "abcd.txt"},
      {"a." + std::string(300, 'x'), 1, 255, "a." + std::string(249, 'x') + " (1)"},  // no room
      {"가나다", 0, 4, "가"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.number));
    const std::string name = numbered_file_name(c.name, c.number, c.longest);
    EXPECT_EQ(name, c.expected);
    EXPECT_LE(name.size(), c.longest);
  }
}

// A folder where every numbered name is taken gives no path, after a bounded search.
TEST(FirstFreePath, GivesUpWhenEveryNameIsTaken) {
  unsigned asked = 0;
  const auto path = first_free_path("/d", "x.txt", 255, [&](const fs::path&) {
    ++asked;
    return true;
  });
  EXPECT_EQ(path, std::nullopt);
  EXPECT_EQ(asked, MAX_NAME_NUMBER + 1);
  EXPECT_EQ(
      first_free_path("/d", "x.txt", 255, [](const fs::path& p) { return p != "/d/x (3).txt"; }),
      fs::path("/d/x (3).txt"));
}

class Downloads : public ::testing::Test {
 protected:
  fs::path downloads() {
    return f_.backend().known_folder(platform::KnownFolder::downloads).value();
  }

  // A download of window "main" starts; its destination.
  fs::path start(std::string_view source) {
    auto [go_on, event] = f_.backend().start_download("main", source, "suggested.bin");
    EXPECT_TRUE(go_on);
    return event.destination;
  }
  void announce(const std::string& name) {
    auto call = f_.shell().call("expect_download", {{"name", name}});
    EXPECT_EQ(test::ShellFixture::answer_text(*call), "null");
  }
  static void create(const fs::path& path) { std::ofstream(path) << "x"; }

  FeaturesFixture f_;
};

TEST_F(Downloads, NameFromTheAddressWhenNoneIsAnnounced) {
  fs::create_directories(downloads());
  struct Case {
    const char* source;
    std::string name;
  };
  const Case cases[] = {
      {"https://tavik.app/files/report%20final.pdf", "report%20final.pdf"},  // escape kept
      {"https://tavik.app/files/a%2Fb", "a%2Fb"},
      {"blob:https://tavik.app/5c1a7e", std::string(FALLBACK)},
      {"data:text/plain,hello", std::string(FALLBACK)},
      {"https://tavik.app/files/", std::string(FALLBACK)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const fs::path path = start(c.source);
    EXPECT_EQ(path, downloads() / c.name);
    f_.backend().finish_download("main", c.source, path, false);  // releases the name
  }
}

TEST_F(Downloads, AnnouncementNamesOnlyTheNextDownload) {
  fs::create_directories(downloads());
  // An empty announcement is a name too: the address is not consulted.
  announce("");
  EXPECT_EQ(start("https://tavik.app/files/good.pdf"), downloads() / FALLBACK);
  // The second of two announcements wins; the download after it goes by its address again.
  announce("first.txt");
  announce("a/b:c?.txt");
  EXPECT_EQ(start("https://tavik.app/files/x.pdf"), downloads() / "a_b_c_.txt");
  EXPECT_EQ(start("https://tavik.app/files/y.pdf"), downloads() / "y.pdf");
  // A download that fails before its response uses the announcement up all the same.
  announce("announced.txt");
  f_.backend().fail_download_before_response("main", "https://tavik.app/files/gone.pdf");
  EXPECT_EQ(start("https://tavik.app/files/z.pdf"), downloads() / "z.pdf");
}

// A configured Downloads folder that does not exist yet is made, and the file goes there.
TEST_F(Downloads, MissingFolderIsMade) {
  ASSERT_FALSE(fs::exists(downloads()));
  EXPECT_EQ(start("https://tavik.app/files/r.pdf"), downloads() / "r.pdf");
  EXPECT_TRUE(fs::is_directory(downloads()));
}

// A folder holding every numbered name of a file is a failed download, not an endless search.
TEST_F(Downloads, NoFreeNameCancelsTheDownload) {
  fs::create_directories(downloads());
  create(downloads() / "full.txt");
  for (unsigned n = 1; n <= MAX_NAME_NUMBER; ++n) {
    create(downloads() / ("full (" + std::to_string(n) + ").txt"));
  }
  auto [go_on, event] =
      f_.backend().start_download("main", "https://tavik.app/files/full.txt", "full.txt");
  EXPECT_FALSE(go_on);
}

TEST_F(Downloads, ExistingFilesAreNumberedBeforeTheLastExtension) {
  fs::create_directories(downloads());
  create(downloads() / "archive.tar.gz");
  const fs::path first = start("https://tavik.app/archive.tar.gz");
  EXPECT_EQ(first, downloads() / "archive.tar (1).gz");
  create(first);
  f_.backend().finish_download("main", "https://tavik.app/archive.tar.gz", first, true);
  EXPECT_EQ(start("https://tavik.app/archive.tar.gz"), downloads() / "archive.tar (2).gz");

  create(downloads() / "README");
  EXPECT_EQ(start("https://tavik.app/README"), downloads() / "README (1)");

  // A free plain name is used even when numbered ones exist.
  create(downloads() / "notes (1).txt");
  EXPECT_EQ(start("https://tavik.app/notes.txt"), downloads() / "notes.txt");
}

// Two downloads of one name that start before either file exists get different paths; a name is
// free again once its download has failed, and stays taken by the file once it has succeeded.
TEST_F(Downloads, NamesUnderWayAreReserved) {
  fs::create_directories(downloads());
  const std::string source = "https://tavik.app/files/same.txt";
  const fs::path first = start(source);
  const fs::path second = start(source);
  EXPECT_EQ(first, downloads() / "same.txt");
  EXPECT_EQ(second, downloads() / "same (1).txt");
  // A download of the same address that fails early releases nobody else's name.
  f_.backend().fail_download_before_response("main", source);
  EXPECT_EQ(start(source), downloads() / "same (2).txt");
  f_.backend().finish_download("main", source, downloads() / "same (2).txt", false);

  f_.backend().finish_download("main", source, second, false);
  EXPECT_EQ(start(source), downloads() / "same (1).txt");

  create(first);
  f_.backend().finish_download("main", source, first, true);
  EXPECT_EQ(start(source), downloads() / "same (2).txt");

  // A finish without a path releases the oldest reservation of its address.
  const std::string other = "https://tavik.app/files/other.txt";
  EXPECT_EQ(start(other), downloads() / "other.txt");
  f_.backend().finish_download("main", other, fs::path(), false);
  EXPECT_EQ(start(other), downloads() / "other.txt");
}

TEST_F(Downloads, CompletionNoticeNamesTheFileAsSaved) {
  f_.backend().finish_download("main", "https://tavik.app/a.txt", downloads() / "a.txt", false);
  f_.backend().finish_download("main", "https://tavik.app/archive.tar.gz",
                               downloads() / "archive.tar (1).gz", true);
  f_.backend().finish_download("main", "blob:https://tavik.app/1", fs::path(), true);
  ASSERT_TRUE(f_.backend().wait_for_notices(2));
  const auto notices = f_.backend().notices();
  ASSERT_EQ(notices.size(), 2u) << "no notice for a failed download";
  EXPECT_EQ(notices[0].title, "내려받기 완료");
  EXPECT_EQ(notices[0].body, "archive.tar (1).gz — 다운로드 폴더에 저장했어요");
  EXPECT_EQ(notices[1].title, "내려받기 완료");
  EXPECT_EQ(notices[1].body, "파일 — 다운로드 폴더에 저장했어요");
}

// Without a Downloads folder the temporary folder takes the file; the notice reads the same.
TEST(DownloadsFolder, TemporaryFolderWhenNoneIsKnown) {
  struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
      if (const char* v = ::getenv(name.c_str())) old = v;
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
      if (old) {
        ::setenv(name.c_str(), old->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  };
  FeaturesFixture f;
  const fs::path root = f.shell().data_folder().parent_path().parent_path();
  fs::create_directories(root / "home");
  fs::create_directories(root / "tmp");
  ScopedEnv home("HOME", (root / "home").string());  // a home without a Downloads folder
  ScopedEnv tmp("TMPDIR", (root / "tmp").string());
  f.backend().set_known_folder(platform::KnownFolder::downloads, std::nullopt);

  auto [go_on, event] = f.backend().start_download("main", "https://tavik.app/f/r.pdf", "");
  EXPECT_TRUE(go_on);
  EXPECT_EQ(event.destination, root / "tmp" / "r.pdf");
  f.backend().finish_download("main", "https://tavik.app/f/r.pdf", event.destination, true);
  ASSERT_TRUE(f.backend().wait_for_notices(1));
  EXPECT_EQ(f.backend().notices()[0].body, "r.pdf — 다운로드 폴더에 저장했어요");
}

}  // namespace
}  // namespace tavik
