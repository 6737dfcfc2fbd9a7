// libcurl, loaded on the first request instead of at start-up: with the TLS and directory-service
// libraries it brings along it would add about 15 ms to every start of the program, for a check
// that runs long after the window is up.
#pragma once

#include <curl/curl.h>

#include "platform/base/result.h"

namespace platform {

// The libcurl functions the updater calls.
struct CurlLibrary {
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// Loads and initialises libcurl once for the whole process; later calls return the same table, or
// the same error when it could not be loaded. Any thread.
Result<const CurlLibrary*> curl_library();

}  // namespace platform
