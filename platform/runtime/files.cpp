#include "platform/runtime/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/base/utf8.h"
#include "platform/runtime/environment.h"

namespace platform {
namespace {

// An open file descriptor, closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the outcome (a delayed write error shows up here).
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Error system_error(std::string_view what, const std::filesystem::path& path, int code) {
  return Error{std::string(what) + " " + path.string() + ": " + std::strerror(code),
               ErrorKind::system};
}

// A name unlikely to collide with another writer's temporary file in the same folder.
std::string temporary_name(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  return "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
         std::to_string(random() % 1'000'000'000ULL);
}

}  // namespace

Result<std::string> read_text_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one. The
  // checks below then look at what was opened, so nothing can be swapped in between.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return system_error("cannot open", path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return system_error("cannot read", path, errno);
  if (!S_ISREG(info.st_mode))
    return Error{"the file " + path.string() + " is not a regular file", ErrorKind::invalid_input};
  auto too_long = [&] {
    return Error{
        "the file " + path.string() + " is longer than " + std::to_string(max_bytes) + " bytes",
        ErrorKind::invalid_input};
  };
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return too_long();
  std::string text;
  char buffer[16384];
  // The file may grow after fstat: reading stops one byte past the cap.
  while (text.size() <= max_bytes) {
    const std::size_t want = std::min(sizeof buffer, max_bytes + 1 - text.size());
    const ssize_t got = ::read(file.get(), buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_error("cannot read", path, errno);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (text.size() > max_bytes) return too_long();
  if (!is_valid_utf8(text))
    return Error{"the file " + path.string() + " is not valid UTF-8", ErrorKind::invalid_input};
  return text;
}

Result<void> write_text_file(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const std::filesystem::path temporary = folder / temporary_name(path);
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.get() < 0) return system_error("cannot create", temporary, errno);
  auto fail = [&](std::string_view what, int code) {
    ::unlink(temporary.c_str());
    return system_error(what, path, code);
  };
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(file.get(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write", errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(file.get()) != 0) return fail("cannot flush", errno);
  if (file.close() != 0) return fail("cannot write", errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("cannot replace", errno);
  // Make the rename itself durable; a failure here leaves a complete file either way.
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return {};
}

Result<void> make_directories(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error)
    return Error{"cannot create the folder " + path.string() + ": " + error.message(),
                 ErrorKind::system};
  if (!std::filesystem::is_directory(path, error)) {
    return Error{"cannot create the folder " + path.string() + ": a file is in the way",
                 ErrorKind::system};
  }
  return {};
}

std::optional<std::filesystem::path> parent_folder(const std::filesystem::path& path) {
  if (!path.has_parent_path() || path.parent_path() == path) return std::nullopt;
  return path.parent_path();
}

Result<void> delete_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return system_error("cannot delete", path, errno);
  return {};
}

bool path_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::filesystem::path join_path(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path leaf(name);
  if (leaf.is_absolute()) leaf = leaf.relative_path();
  return folder / leaf;
}

std::optional<std::string> path_leaf_name(const std::filesystem::path& path) {
  const std::string text = path.string();
  if (text.empty() || text.back() == '/') return std::nullopt;
  std::string leaf = path.filename().string();
  if (leaf.empty()) return std::nullopt;
  return to_valid_utf8(leaf);
}

std::size_t longest_file_name(const std::filesystem::path& folder) {
  constexpr std::size_t USUAL = 255;
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // Some file systems report no limit (-1) or a very large one; names longer than the usual limit
  // are refused elsewhere along the way (archives, copies to other disks).
  if (longest <= 0 || static_cast<std::size_t>(longest) > USUAL) return USUAL;
  return static_cast<std::size_t>(longest);
}

std::filesystem::path temp_folder() {
  if (auto dir = read_env_setting("TMPDIR"); dir && !dir->empty()) return *dir;
  return "/tmp";
}

}  // namespace platform
