#include "platform/gtk/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "platform/base/command_line.h"
#include "platform/gtk/g_ptr.h"
#include "platform/gtk/gtk_backend.h"

namespace platform::gtk {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void Fd::reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

namespace {

using Clock = std::chrono::steady_clock;

// A message is a few arguments and a folder; anything near this is not a start of ours.
constexpr std::size_t MAX_MESSAGE = 1 << 20;
// How long the running instance waits for a connected later start to send its message.
constexpr auto MESSAGE_LIMIT = std::chrono::seconds(2);
// Between tries while the running instance is between taking the lock and listening.
constexpr auto RETRY_PAUSE = std::chrono::milliseconds(10);
constexpr std::string_view ACCEPTED = "ok";

std::string system_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Waits until `fd` is ready for `events` or `deadline` passes; false on the deadline or an error.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool write_all(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    const ssize_t written = send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0) {
      data.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wait_for(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Everything the peer sends until it closes its side; none on an error, the deadline or too much.
std::optional<std::string> read_all(int fd, Clock::time_point deadline) {
  std::string data;
  char buffer[4096];
  while (data.size() <= MAX_MESSAGE) {
    const ssize_t count = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (count == 0) return data;
    if (count > 0) {
      data.append(buffer, static_cast<std::size_t>(count));
    } else if (errno == EAGAIN || errno == EINTR) {
      if (!wait_for(fd, POLLIN, deadline)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == getuid();
}

// Whether a later start has closed its end (given up waiting); a half-closed one still waits.
bool peer_has_gone(int fd) {
  pollfd entry{fd, 0, 0};
  return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR)) != 0;
}

sockaddr_un socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  return address;
}

std::optional<HandOver> parse_message(const std::string& text) {
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  HandOver hand_over;
  if (auto found = message.find("arguments"); found != message.end() && found->is_array()) {
    for (const auto& argument : *found) {
      if (argument.is_string()) hand_over.arguments.push_back(argument.get<std::string>());
    }
  }
  if (auto found = message.find("directory"); found != message.end() && found->is_string()) {
    hand_over.directory = found->get<std::string>();
  }
  return hand_over;
}

enum class HandOverOutcome : std::uint8_t {
  accepted,   // the running instance's UI thread took the message
  unreached,  // nobody listens (yet), or the listener closed without taking it: try again
  unanswered  // the message went out and no answer came before the deadline
};

HandOverOutcome hand_over(const std::string& path, std::string_view message,
                          Clock::time_point deadline) {
  Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return HandOverOutcome::unreached;
  const sockaddr_un address = socket_address(path);
  // Non-blocking: a full backlog (a stopped instance with many waiting) is retried, not waited on.
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !peer_is_same_user(fd.get())) {
    return HandOverOutcome::unreached;
  }
  if (!write_all(fd.get(), message, deadline)) return HandOverOutcome::unanswered;
  shutdown(fd.get(), SHUT_WR);
  auto answer = read_all(fd.get(), deadline);
  if (!answer) return HandOverOutcome::unanswered;
  return *answer == ACCEPTED ? HandOverOutcome::accepted : HandOverOutcome::unreached;
}

std::string seconds_text(std::chrono::milliseconds limit) {
  return std::to_string((limit.count() + 999) / 1000) + " s";
}

}  // namespace

class InstanceServer {
 public:
  // Starts the thread that accepts later starts on `listening`.
  InstanceServer(Fd lock, Fd listening, Fd stop, ClaimSettings settings)
      : lock_(std::move(lock)),
        listening_(std::move(listening)),
        stop_(std::move(stop)),
        settings_(std::move(settings)),
        thread_([this] { serve(); }) {}
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;
  ~InstanceServer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_.get(), &one, sizeof one);
    thread_.join();
  }

 private:
  // The server's own thread.
  void serve() {
    while (true) {
      pollfd entries[2] = {{listening_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
      if (poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[1].revents != 0) return;
      Fd client(accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (client.get() < 0 || !peer_is_same_user(client.get())) continue;
      auto text = read_all(client.get(), Clock::now() + MESSAGE_LIMIT);
      if (!text) continue;
      auto message = parse_message(*text);
      if (!message) continue;
      // The answer goes out from the UI thread once it has acted, so a later start that hears it
      // knows the running instance is alive; a task that never runs closes the connection
      // unanswered.
      auto shared = std::make_shared<Fd>(std::move(client));
      settings_.post_to_ui(
          [shared, on_second = settings_.on_second, message = std::move(*message)]() mutable {
            if (peer_has_gone(shared->get())) return;  // it gave up and said so; act on nothing
            if (on_second) on_second(std::move(message));
            [[maybe_unused]] const ssize_t sent =
                send(shared->get(), ACCEPTED.data(), ACCEPTED.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          });
    }
  }

  Fd lock_;  // held, never read: the claim lasts while this descriptor is open
  Fd listening_;
  Fd stop_;
  ClaimSettings settings_;
  std::thread thread_;
};

std::vector<std::string> instance_folder_candidates(const InstanceEnvironment& environment,
                                                    std::string_view app_identifier) {
  const auto absolute = [](const std::string& path) { return !path.empty() && path[0] == '/'; };
  const std::string name(app_identifier);
  std::vector<std::string> folders;
  if (absolute(environment.runtime_dir)) folders.push_back(environment.runtime_dir + "/" + name);
  if (absolute(environment.cache_home)) {
    folders.push_back(environment.cache_home + "/" + name);
  } else if (absolute(environment.home)) {
    folders.push_back(environment.home + "/.cache/" + name);
  }
  return folders;
}

Result<Fd> open_private_folder(const std::string& folder, uid_t owner) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    const std::string parent = folder.substr(0, slash);
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
      return Error{system_error("cannot create " + parent), ErrorKind::system};
    }
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error{system_error("cannot create " + folder), ErrorKind::system};
  }
  // No symbolic link is followed: the folder checked is the folder used.
  Fd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0)
    return Error{system_error("cannot open " + folder + " as a folder"), ErrorKind::system};
  struct stat info {};
  if (fstat(fd.get(), &info) != 0)
    return Error{system_error("cannot read " + folder), ErrorKind::system};
  if (info.st_uid != owner) return Error{folder + " belongs to another user", ErrorKind::system};
  if ((info.st_mode & 077) != 0 && fchmod(fd.get(), 0700) != 0) {
    return Error{system_error("cannot close " + folder + " to other users"), ErrorKind::system};
  }
  return fd;
}

std::string socket_path(const std::string& folder, std::string_view name, int folder_fd) {
  std::string path = folder + "/" + std::string(name);
  if (path.size() < sizeof(sockaddr_un{}.sun_path)) return path;
  return "/proc/self/fd/" + std::to_string(folder_fd) + "/" + std::string(name);
}

Result<InstanceClaim> claim_instance(const std::string& folder, int folder_fd,
                                     ClaimSettings settings) {
  const std::string& name = settings.app_identifier;
  Fd lock(
      openat(folder_fd, (name + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.get() < 0)
    return Error{system_error("cannot open the instance lock in " + folder), ErrorKind::system};
  const std::string socket_name = name + ".sock";
  const std::string path = socket_path(folder, socket_name, folder_fd);
  const nlohmann::json message{{"arguments", settings.message.arguments},
                               {"directory", settings.message.directory}};
  const std::string message_text = message.dump();
  const auto deadline = Clock::now() + settings.limit;

  while (true) {
    if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return Error{system_error("cannot lock " + folder + "/" + name + ".lock"), ErrorKind::system};
    }
    // Someone holds the lock: it is the running instance, whatever state it is in.
    switch (hand_over(path, message_text, deadline)) {
      case HandOverOutcome::accepted:
        return InstanceClaim{InstanceRole::handed_over, nullptr};
      case HandOverOutcome::unanswered:
        return Error{
            "the running instance did not take this start within " + seconds_text(settings.limit),
            ErrorKind::system};
      case HandOverOutcome::unreached:
        break;
    }
    if (Clock::now() >= deadline) {
      return Error{
          "the running instance could not be reached within " + seconds_text(settings.limit),
          ErrorKind::system};
    }
    std::this_thread::sleep_for(RETRY_PAUSE);
  }

  // The lock is ours, so a socket file left in the folder belongs to an instance that has ended.
  if (unlinkat(folder_fd, socket_name.c_str(), 0) != 0 && errno != ENOENT) {
    return Error{system_error("cannot remove the old instance socket"), ErrorKind::system};
  }
  Fd listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listening.get() < 0) return Error{system_error("cannot create a socket"), ErrorKind::system};
  const sockaddr_un address = socket_address(path);
  if (bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Error{system_error("cannot bind the instance socket in " + folder), ErrorKind::system};
  }
  if (listen(listening.get(), 16) != 0)
    return Error{system_error("cannot listen"), ErrorKind::system};
  Fd stop(eventfd(0, EFD_CLOEXEC));
  if (stop.get() < 0)
    return Error{system_error("cannot create an event descriptor"), ErrorKind::system};
  auto server = std::make_shared<InstanceServer>(std::move(lock), std::move(listening),
                                                 std::move(stop), std::move(settings));
  return InstanceClaim{InstanceRole::primary, std::move(server)};
}

namespace {

// This start's arguments, without the program itself.
std::vector<std::string> own_arguments() {
  std::vector<std::string> arguments = own_command_line();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

std::string environment_text(const char* name) {
  const char* value = g_getenv(name);
  return value ? value : "";
}

}  // namespace

Result<InstanceRole> GtkBackend::claim_single_instance(
    const std::string& app_identifier,
    std::function<void(std::vector<std::string>, std::string)> on_second) {
  // The identifier names a folder and files: nothing that climbs out of its folder or hides.
  if (app_identifier.empty() || app_identifier.find('/') != std::string::npos ||
      app_identifier.front() == '.') {
    return Error{"the application identifier cannot name a file", ErrorKind::system};
  }
  const InstanceEnvironment environment{environment_text("XDG_RUNTIME_DIR"),
                                        environment_text("XDG_CACHE_HOME"), g_get_home_dir()};
  GCharPtr directory(g_get_current_dir());
  std::string refused = "no folder for the instance lock";
  for (const std::string& folder : instance_folder_candidates(environment, app_identifier)) {
    auto opened = open_private_folder(folder, getuid());
    if (!opened) {
      refused = opened.error().text;
      continue;  // one that another user holds or that cannot be made private is passed over
    }
    ClaimSettings settings;
    settings.app_identifier = app_identifier;
    settings.message = {own_arguments(), directory ? directory.get() : ""};
    // The server is the backend's last member, so its thread has ended before the backend goes.
    settings.post_to_ui = [this](Task task) { return post_to_ui(std::move(task)); };
    settings.on_second = [on_second = std::move(on_second)](HandOver later) {
      if (on_second) on_second(std::move(later.arguments), std::move(later.directory));
    };
    auto claim = claim_instance(folder, opened->get(), std::move(settings));
    if (!claim) return claim.error();
    instance_server_ = std::move(claim->server);
    return claim->role;
  }
  return Error{refused, ErrorKind::system};
}

}  // namespace platform::gtk
