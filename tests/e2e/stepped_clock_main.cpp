// The program as shipped, built a second time for the end-to-end scenarios whose behaviour waits
// for minutes of silence: its process clock stands still until a scenario steps it. The shipped
// binary has no such seam; this one differs from it only in this file.
//
// The scenario connects to the Unix socket named by TAVIK_E2E_CLOCK and sends lines
// "advance <milliseconds>". Each is answered with "rested" once every thread whose pause ran out
// has done its work and paused again, so the scenario knows the timed work has happened (or has
// decided to do nothing) before it looks.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/runtime/clock.h"
#include "src/run_shell.h"

namespace {

using platform::Duration;

class SteppedClock final : public platform::Clock {
 public:
  platform::MonotonicInstant now() override {
    std::lock_guard lock(mutex_);
    return platform::MonotonicInstant{now_};
  }

  void pause(Duration duration) override {
    std::unique_lock lock(mutex_);
    const Duration until = now_ + duration;
    const auto entry = sleepers_.insert(until);
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= until; });
    sleepers_.erase(entry);
    changed_.notify_all();
  }

  // Waits until some thread is paused, moves the clock and waits until every thread it woke has
  // paused again; false when that takes longer than a few real seconds.
  bool advance(Duration duration) {
    std::unique_lock lock(mutex_);
    const auto guard = std::chrono::seconds(10);
    if (!changed_.wait_for(lock, guard, [&] { return !sleepers_.empty(); })) return false;
    const std::size_t sleeping = sleepers_.size();
    now_ += duration;
    changed_.notify_all();
    return changed_.wait_for(
        lock, guard, [&] { return sleepers_.size() == sleeping && *sleepers_.begin() > now_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Duration now_{std::chrono::seconds(1)};
  std::multiset<Duration> sleepers_;
};

void serve_clock(const std::shared_ptr<SteppedClock>& clock, int listener) {
  for (;;) {
    const int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    FILE* stream = fdopen(connection, "r+");
    if (!stream) {
      close(connection);
      continue;
    }
    char line[128];
    while (std::fgets(line, sizeof line, stream)) {
      long long milliseconds = 0;
      const bool understood = std::sscanf(line, "advance %lld", &milliseconds) == 1;
      const bool rested = understood && clock->advance(std::chrono::milliseconds(milliseconds));
      std::fputs(rested ? "rested\n" : "not rested\n", stream);
      std::fflush(stream);
    }
    std::fclose(stream);
  }
}

// Installs the stepped clock and starts serving its socket; ends the process when it cannot.
void install_stepped_clock() {
  const char* path = std::getenv("TAVIK_E2E_CLOCK");
  if (!path || std::strlen(path) >= sizeof(sockaddr_un::sun_path)) {
    std::fputs("TAVIK_E2E_CLOCK must name a socket path\n", stderr);
    std::exit(2);
  }
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0) {
    std::perror("the stepped clock's socket");
    std::exit(2);
  }
  auto clock = std::make_shared<SteppedClock>();
  platform::install_clock(clock);
  // Serves for the life of the process, which ends without joining it.
  std::thread([clock, listener] { serve_clock(clock, listener); }).detach();
}

}  // namespace

int main() {
  install_stepped_clock();
  tavik::run_shell();
}
