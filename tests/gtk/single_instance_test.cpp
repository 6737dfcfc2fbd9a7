#include "platform/gtk/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace platform::gtk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* APP = "app.instance.test";

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/single-instance-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  // Claims in `folder` as a start with `arguments`; `post` stands in for the UI thread.
  Result<InstanceClaim> claim(const fs::path& folder, std::vector<std::string> arguments,
                              std::function<bool(Task)> post,
                              std::chrono::milliseconds limit = 2s) {
    auto opened = open_private_folder(folder, getuid());
    if (!opened) return opened.error();
    ClaimSettings settings;
    settings.app_identifier = APP;
    settings.message = {std::move(arguments), "/work/dir"};
    settings.post_to_ui = std::move(post);
    settings.on_second = [this](HandOver later) {
      std::lock_guard lock(mutex);
      received.push_back(later.arguments.empty() ? "" : later.arguments[0]);
      received.push_back(later.directory);
    };
    settings.limit = limit;
    return claim_instance(folder, opened->get(), std::move(settings));
  }

  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return received;
  }

  fs::path root;
  std::mutex mutex;
  std::vector<std::string> received;
};

// Runs a posted task at once, as an idle UI thread would.
bool run_now(Task task) {
  task();
  return true;
}

TEST(InstanceFolder, RuntimeFolderFirstThenTheUsersOwnCache) {
  struct Case {
    InstanceEnvironment environment;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {{"/run/user/7", "/h/cache", "/h"}, {"/run/user/7/app", "/h/cache/app"}},
      // Without a runtime folder: never a shared folder such as /tmp, only the user's cache.
      {{"", "/h/cache", "/h"}, {"/h/cache/app"}},
      {{"", "", "/h"}, {"/h/.cache/app"}},
      // Relative settings are invalid and ignored.
      {{"run", "cache", "/h"}, {"/h/.cache/app"}},
      {{"", "", ""}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instance_folder_candidates(c.environment, "app"), c.folders)
        << c.environment.runtime_dir << "|" << c.environment.cache_home;
  }
}

TEST_F(SingleInstance, OnlyAPrivateFolderOfTheUserIsUsed) {
  fs::create_directory(root / "real");
  fs::create_directory(root / "open");
  fs::permissions(root / "open", fs::perms::all);
  fs::create_directory_symlink(root / "real", root / "link");
  std::ofstream(root / "file") << "x";
  struct Case {
    const char* name;
    uid_t owner;
    bool usable;
  };
  const Case cases[] = {
      {"missing/with/parents", getuid(), true},  // created, parents too
      {"open", getuid(), true},                  // ours, left open to others: closed again
      {"real", getuid() + 1, false},             // another user's
      {"link", getuid(), false},                 // a symbolic link, even to a folder of ours
      {"file", getuid(), false},                 // not a folder
  };
  for (const auto& c : cases) {
    const fs::path folder = root / c.name;
    auto opened = open_private_folder(folder, c.owner);
    EXPECT_EQ(opened.ok(), c.usable) << c.name;
    if (!opened) continue;
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << c.name;
  }
}

TEST(InstanceSocket, ALongFolderIsReachedThroughItsDescriptor) {
  const std::string short_folder = "/run/user/7/app";
  EXPECT_EQ(socket_path(short_folder, "app.sock", 9), "/run/user/7/app/app.sock");
  const std::string long_folder = "/home/" + std::string(100, 'x');
  EXPECT_EQ(socket_path(long_folder, "app.sock", 9), "/proc/self/fd/9/app.sock");
}

TEST_F(SingleInstance, ALaterStartHandsOverOnceTheUiThreadTookIt) {
  // A folder too long for a socket address: both sides meet through the folder's descriptor.
  const fs::path folder = root / std::string(90, 'f') / "instance";
  auto first = claim(folder, {"first"}, run_now);
  ASSERT_TRUE(first.ok()) << first.error().text;
  EXPECT_EQ(first->role, InstanceRole::primary);
  auto second = claim(folder, {"second"}, run_now);
  ASSERT_TRUE(second.ok()) << second.error().text;
  EXPECT_EQ(second->role, InstanceRole::handed_over);
  EXPECT_EQ(taken(), (std::vector<std::string>{"second", "/work/dir"}));
}

TEST_F(SingleInstance, AHungInstanceStaysTheOnlyOneAndTheLaterStartFails) {
  std::mutex queue_mutex;
  std::vector<Task> queued;  // a UI thread that never gets to its tasks
  auto first = claim(root / "app", {"first"}, [&](Task task) {
    std::lock_guard lock(queue_mutex);
    queued.push_back(std::move(task));
    return true;
  });
  ASSERT_TRUE(first.ok()) << first.error().text;
  const auto started = std::chrono::steady_clock::now();
  auto second = claim(root / "app", {"second"}, run_now, 300ms);
  EXPECT_FALSE(second.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  // Once the UI thread runs again, the start that gave up is not acted on.
  std::lock_guard lock(queue_mutex);
  ASSERT_EQ(queued.size(), 1u);
  queued[0]();
  EXPECT_TRUE(taken().empty());
}

TEST_F(SingleInstance, TheClaimEndsWithItsHolder) {
  auto first = claim(root / "app", {"first"}, run_now);
  ASSERT_TRUE(first.ok());
  first->server.reset();
  // The socket file is still there, but nobody holds the lock: the next start is the primary.
  // Its event loop has ended (tasks are dropped), so it never answers as if it took a start.
  auto next = claim(root / "app", {"next"}, [](Task) { return false; });
  ASSERT_TRUE(next.ok()) << next.error().text;
  EXPECT_EQ(next->role, InstanceRole::primary);
  auto later = claim(root / "app", {"later"}, run_now, 300ms);
  EXPECT_FALSE(later.ok());
  EXPECT_TRUE(taken().empty());
}

}  // namespace
}  // namespace platform::gtk
