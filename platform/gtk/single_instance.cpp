// Single-instance coordination over a per-user Unix socket. The socket lives in a folder that only
// this user may enter (mode 0700); each side also checks that its peer runs as the same user, so
// no other user can reach the running program or pose as it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {
namespace {

constexpr std::size_t MAX_MESSAGE = 1 << 20;

// Owns one file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::string system_error(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// The folder of the socket: in the user's runtime folder when there is one, else in /tmp under a
// name that carries the user id. Created with mode 0700; an existing folder must be ours and
// closed to others.
Result<std::string> socket_folder(const std::string& app_identifier) {
  std::string folder;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    folder = std::string(runtime) + "/" + app_identifier;
  } else {
    folder = "/tmp/" + app_identifier + "-" + std::to_string(getuid());
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error{system_error("cannot create the single-instance folder")};
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return Error{system_error("cannot read that folder")};
  // Our own folder left open to others is closed again; anyone else's is never used.
  if (S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) != 0 &&
      chmod(folder.c_str(), 0700) == 0) {
    info.st_mode &= ~static_cast<mode_t>(077);
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
    return Error{"the single-instance folder " + folder + " is not private to this user"};
  }
  return folder;
}

bool peer_is_same_user(int fd) {
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == getuid();
}

void set_timeouts(int fd, int seconds) {
  timeval limit{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<std::string> read_all(int fd) {
  std::string data;
  char buffer[4096];
  while (data.size() <= MAX_MESSAGE) {
    const ssize_t read_count = recv(fd, buffer, sizeof buffer, 0);
    if (read_count == 0) return data;
    if (read_count < 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(read_count));
  }
  return std::nullopt;
}

sockaddr_un socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

std::vector<std::string> own_arguments() {
  std::vector<std::string> arguments;
  GCharPtr contents;
  gsize length = 0;
  char* raw = nullptr;
  if (g_file_get_contents("/proc/self/cmdline", &raw, &length, nullptr)) {
    contents.reset(raw);
    std::string all(raw, length);
    std::size_t start = all.find('\0');  // skip the program itself
    while (start != std::string::npos && start + 1 < all.size()) {
      const std::size_t end = all.find('\0', start + 1);
      arguments.push_back(all.substr(start + 1, end - start - 1));
      start = end;
    }
  }
  return arguments;
}

// A later start: hands over its arguments and working directory; true when the running program
// confirmed.
bool hand_over(const std::string& path) {
  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  const sockaddr_un address = socket_address(path);
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  if (!peer_is_same_user(fd.get())) return false;
  set_timeouts(fd.get(), 10);
  GCharPtr directory(g_get_current_dir());
  const nlohmann::json message{{"arguments", own_arguments()},
                               {"directory", directory ? directory.get() : ""}};
  if (!write_all(fd.get(), message.dump())) return false;
  shutdown(fd.get(), SHUT_WR);
  auto answer = read_all(fd.get());
  return answer && *answer == "ok";
}

void serve_later_starts(int listening, std::weak_ptr<Backend> owner,
                        std::function<void(std::vector<std::string>, std::string)> on_second) {
  while (true) {
    Fd client(accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    if (!peer_is_same_user(client.get())) continue;
    set_timeouts(client.get(), 5);
    auto text = read_all(client.get());
    if (!text) continue;
    auto message = nlohmann::json::parse(*text, nullptr, false);
    if (!message.is_object()) continue;
    std::vector<std::string> arguments;
    if (auto found = message.find("arguments"); found != message.end() && found->is_array()) {
      for (const auto& argument : *found) {
        if (argument.is_string()) arguments.push_back(argument.get<std::string>());
      }
    }
    std::string directory;
    if (auto found = message.find("directory"); found != message.end() && found->is_string()) {
      directory = found->get<std::string>();
    }
    auto backend = owner.lock();
    if (!backend) return;
    backend->post_to_ui(
        [on_second, arguments = std::move(arguments), directory = std::move(directory)]() mutable {
          on_second(std::move(arguments), std::move(directory));
        });
    write_all(client.get(), "ok");
  }
}

}  // namespace

Result<InstanceRole> GtkBackend::claim_single_instance(
    const std::string& app_identifier,
    std::function<void(std::vector<std::string>, std::string)> on_second) {
  if (app_identifier.empty() || app_identifier.find('/') != std::string::npos ||
      app_identifier.front() == '.') {
    return Error{"the application identifier cannot name a socket"};
  }
  auto folder = socket_folder(app_identifier);
  if (!folder) return folder.error();
  const std::string path = *folder + "/" + app_identifier + ".sock";
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return Error{"the socket path is too long"};

  for (int attempt = 0; attempt < 3; ++attempt) {
    if (hand_over(path)) return InstanceRole::handed_over;
    Fd listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listening.get() < 0) return Error{system_error("cannot create a socket")};
    const sockaddr_un address = socket_address(path);
    if (bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (errno != EADDRINUSE) return Error{system_error("cannot bind the single-instance socket")};
      // Nobody answered on it: a socket left by a program that ended. Another start may be
      // racing us; whoever binds first wins, the other hands over on the next round.
      if (attempt > 0) unlink(path.c_str());
      continue;
    }
    if (listen(listening.get(), 8) != 0) return Error{system_error("cannot listen")};
    single_instance_socket_ = listening.release();
    std::thread(serve_later_starts, single_instance_socket_, weak_from_this(), std::move(on_second))
        .detach();
    return InstanceRole::primary;
  }
  return Error{"the single-instance socket is held by a program that does not answer"};
}

}  // namespace platform::gtk
