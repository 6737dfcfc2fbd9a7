// One value behind its own lock: the building block of every shared state. A shared state is a
// record of one or more SharedValue fields (one lock per field where fields change apart).
#pragma once

#include <exception>
#include <mutex>
#include <utility>

#include "platform/runtime/fatal.h"

namespace platform {

template <class T>
class SharedValue {
 public:
  SharedValue() = default;
  explicit SharedValue(T value) : value_(std::move(value)) {}
  // Moving is for building a state before it is registered; it takes no lock.
  SharedValue(SharedValue&& other) noexcept : value_(std::move(other.value_)) {}
  SharedValue& operator=(SharedValue&& other) noexcept {
    value_ = std::move(other.value_);
    return *this;
  }
  SharedValue(const SharedValue&) = delete;
  SharedValue& operator=(const SharedValue&) = delete;

 private:
  template <class U>
  friend class LockedValue;
  std::mutex mutex_;
  T value_{};
};

// The held lock of one SharedValue and access to its value. Hold it only to copy or replace the
// value: never across I/O, a window operation or another lock.
//
// An exception that leaves the scope while the lock is held is a fatal error: the value may be
// half changed, and no later holder could tell.
template <class T>
class LockedValue {
 public:
  explicit LockedValue(SharedValue<T>& shared)
      : lock_(shared.mutex_), value_(&shared.value_), exceptions_(std::uncaught_exceptions()) {}
  LockedValue(LockedValue&&) = default;
  LockedValue& operator=(LockedValue&&) = default;
  ~LockedValue() {
    if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) {
      fatal("an exception left a shared state's lock held");
    }
  }
  T& operator*() { return *value_; }
  T* operator->() { return value_; }

 private:
  std::unique_lock<std::mutex> lock_;
  T* value_;
  int exceptions_;  // exceptions under way when the lock was taken
};

// Takes the lock of `shared`; it is released when the result goes out of scope. Any thread.
template <class T>
[[nodiscard]] LockedValue<T> lock_shared_value(SharedValue<T>& shared) {
  return LockedValue<T>(shared);
}

// A copy of the value, taken under its lock.
template <class T>
T copy_shared_value(SharedValue<T>& shared) {
  auto locked = lock_shared_value(shared);
  return *locked;
}

// Replaces the value under its lock and returns the old one.
template <class T>
T replace_shared_value(SharedValue<T>& shared, T value) {
  auto locked = lock_shared_value(shared);
  std::swap(*locked, value);
  return value;
}

}  // namespace platform
