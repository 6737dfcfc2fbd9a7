// Owning wrappers for the C resources of GLib, GTK and WebKit: each releases its object once.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace platform::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
// Holds one reference to a GObject of type T.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes an extra reference to `object` (for objects we are lent, such as a signal's arguments).
template <class T>
GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}
// Takes over a reference the caller already owns (objects returned as "transfer full").
template <class T>
GObjectPtr<T> adopt_object(T* object) {
  return GObjectPtr<T>(object);
}

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Collects a GError out-parameter: `GErrorSlot slot; call(..., slot.out()); if (slot) …`.
class GErrorSlot {
 public:
  GError** out() { return &raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  const char* message() const { return raw_ ? raw_->message : ""; }
  ~GErrorSlot() {
    if (raw_) g_error_free(raw_);
  }

 private:
  GError* raw_ = nullptr;
};

// Owns a GLib source attached to the default context (a timeout): removed when the owner is
// reset or goes. A callback that ends its own source (returning G_SOURCE_REMOVE) calls
// `ended` first, so that the owner does not remove it a second time. UI thread.
class SourceOwner {
 public:
  SourceOwner() = default;
  explicit SourceOwner(guint id) : id_(id) {}
  SourceOwner(SourceOwner&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SourceOwner& operator=(SourceOwner&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SourceOwner(const SourceOwner&) = delete;
  SourceOwner& operator=(const SourceOwner&) = delete;
  ~SourceOwner() { reset(); }

  void reset() {
    if (id_ != 0) g_source_remove(std::exchange(id_, 0));
  }
  void ended() { id_ = 0; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

}  // namespace platform::gtk
