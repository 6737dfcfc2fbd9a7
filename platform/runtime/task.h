// A move-only callable with no arguments: a unit of work handed to another thread or to the UI
// thread. Unlike std::function it can own move-only values such as a CommandRequest.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

class Task {
 public:
  Task() = default;
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Task> &&
                                              std::is_invocable_v<std::decay_t<F>&>>>
  Task(F&& body) : body_(std::make_unique<Body<std::decay_t<F>>>(std::forward<F>(body))) {}

  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  explicit operator bool() const { return body_ != nullptr; }
  // Runs the work; a task may be run more than once only if its body allows it.
  void operator()() { body_->run(); }

 private:
  struct Erased {
    virtual ~Erased() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Body final : Erased {
    explicit Body(F&& f) : fn(std::move(f)) {}
    explicit Body(const F& f) : fn(f) {}
    void run() override { fn(); }
    F fn;
  };
  std::unique_ptr<Erased> body_;
};

}  // namespace platform
