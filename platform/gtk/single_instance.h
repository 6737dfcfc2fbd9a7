// Single-instance coordination on Linux. Being the running instance is an exclusive flock on a
// file in a folder private to the user, which the kernel releases when the process ends, so a
// running instance that is stopped or hung still holds it and no second one appears. A Unix socket
// beside it carries a later start's arguments to the running instance, which answers only after
// its UI thread has taken them, so a later start knows whether anyone will act on it.
// Plain POSIX: nothing here needs the toolkit, so a later start ends before the toolkit starts.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/runtime/backend.h"

namespace platform::gtk {

// How long a later start waits for the running instance to take its arguments before it gives up.
inline constexpr std::chrono::milliseconds HAND_OVER_LIMIT{5000};

// Owns one file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset();

 private:
  int fd_;
};

// The environment that decides where the lock lives (empty when unset).
struct InstanceEnvironment {
  std::string runtime_dir;  // XDG_RUNTIME_DIR
  std::string cache_home;   // XDG_CACHE_HOME
  std::string home;         // HOME
};

// The folders that may hold the lock and the socket, best first: the user's runtime folder, then
// the user's own cache folder (never a shared folder such as /tmp, where another user could
// create the name first). Relative settings are ignored, as the XDG base directory rules say.
std::vector<std::string> instance_folder_candidates(const InstanceEnvironment& environment,
                                                    std::string_view app_identifier);

// Creates `folder` (missing parents with mode 0700) or takes the existing one, and opens it. It
// must be a real folder owned by `owner`; one of `owner`'s left open to others is closed to 0700.
Result<Fd> open_private_folder(const std::string& folder, uid_t owner);

// The path by which the socket `name` in `folder` is bound and reached: the plain path when it fits
// a socket address (108 bytes with its terminator), else the same file through the open folder's
// entry in /proc/self/fd.
std::string socket_path(const std::string& folder, std::string_view name, int folder_fd);

// What a later start hands over.
struct HandOver {
  std::vector<std::string> arguments;
  std::string directory;
};

// The running instance's side: the lock, the listening socket and the thread that accepts later
// starts. Dropping it stops the thread and releases the lock.
class InstanceServer;

struct InstanceClaim {
  InstanceRole role = InstanceRole::primary;
  std::shared_ptr<InstanceServer> server;  // held by the primary for the life of the process
};

struct ClaimSettings {
  std::string app_identifier;
  HandOver message;  // this start's, handed over when another instance runs
  // Queues a task on the UI thread; false when it will never run (the loop has ended).
  std::function<bool(Task)> post_to_ui;
  // Runs on the UI thread for every later start that reached this one.
  std::function<void(HandOver)> on_second;
  std::chrono::milliseconds limit = HAND_OVER_LIMIT;
};

// Claims the instance in `folder` (open as `folder_fd`), with files named after the application
// identifier, which must be a plain file name. Main thread, before the toolkit starts.
// Primary when nobody holds the lock; handed_over when the running instance's UI thread took this
// start's message; an error when it did not within `settings.limit`.
Result<InstanceClaim> claim_instance(const std::string& folder, int folder_fd,
                                     ClaimSettings settings);

}  // namespace platform::gtk
