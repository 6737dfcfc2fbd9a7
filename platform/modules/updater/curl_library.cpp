/*
 * Loads libcurl lazily and only once. curl_library builds a LoadedCurl in a function-local static,
 * so the first call from any thread does the dlopen, the symbol lookups and the global
 * initialisation. Every later call gets the same function table or the same error text. The
 * library handle is never closed, because the static lives until the process exits.
 */
#include "platform/modules/updater/curl_library.h"

#include <dlfcn.h>

#include <memory>
#include <string>

namespace platform {
namespace {

struct LibraryClose {
  void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryClose>;

struct LoadedCurl {
  LibraryHandle handle;
  CurlLibrary functions{};
  std::string error;  // empty when loaded
};

template <class Function>
bool resolve(void* handle, const char* name, Function& into, std::string& error) {
  void* found = dlsym(handle, name);
  if (!found) {
    error = std::string("libcurl has no ") + name;
    return false;
  }
  into = reinterpret_cast<Function>(found);
  return true;
}

LoadedCurl load_curl() {
  LoadedCurl loaded;
  // RTLD_NOW resolves all of the library's symbols at load time, so a broken installation fails
  // here; RTLD_LOCAL keeps them out of the global symbol scope.
  loaded.handle.reset(dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL));
  if (!loaded.handle) {
    const char* why = dlerror();
    loaded.error = std::string("libcurl could not be loaded: ") + (why ? why : "unknown reason");
    return loaded;
  }
  void* h = loaded.handle.get();
  CurlLibrary& f = loaded.functions;
  CURLcode (*global_init)(long) = nullptr;
  // The chain stops at the first missing symbol, whose name resolve has written into loaded.error;
  // curl_global_init runs only when every lookup succeeded.
  if (!resolve(h, "curl_global_init", global_init, loaded.error) ||
      !resolve(h, "curl_easy_init", f.easy_init, loaded.error) ||
      !resolve(h, "curl_easy_setopt", f.easy_setopt, loaded.error) ||
      !resolve(h, "curl_easy_perform", f.easy_perform, loaded.error) ||
      !resolve(h, "curl_easy_getinfo", f.easy_getinfo, loaded.error) ||
      !resolve(h, "curl_easy_cleanup", f.easy_cleanup, loaded.error) ||
      !resolve(h, "curl_easy_strerror", f.easy_strerror, loaded.error) ||
      !resolve(h, "curl_slist_append", f.slist_append, loaded.error) ||
      !resolve(h, "curl_slist_free_all", f.slist_free_all, loaded.error)) {
    return loaded;
  }
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    loaded.error = "libcurl could not be initialised";
  return loaded;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  // Loaded once, kept for the life of the process (its initialisation cannot be undone safely
  // while other threads may still use it).
  static const LoadedCurl loaded = load_curl();
  if (!loaded.error.empty()) return Error{loaded.error};
  return &loaded.functions;
}

}  // namespace platform
