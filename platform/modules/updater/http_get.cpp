/*
 * Performs one HTTPS GET through the lazily loaded libcurl table and fills an HttpResponse.
 * http_get sets the options on an easy handle; during the transfer libcurl calls write_body for
 * each body chunk and read_header for each header line. Both callbacks reach the response through
 * one Transfer on the stack. Afterwards the failure is chosen in order: setup, then size limit,
 * then transfer error. A missing reason phrase is filled in from standard_reason.
 */
#include "platform/modules/updater/http_get.h"

#include <memory>
#include <type_traits>

#include "platform/modules/updater/curl_library.h"

namespace platform {
namespace {

// The handles' owners need the loaded library to free them.
struct EasyDeleter {
  // Points at the process-wide table from curl_library, which lives until the process exits.
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct ListDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

struct Transfer {
  HttpResponse* response;
  std::size_t max_body;
  // Set by write_body when the limit is hit, so http_get can report too_large instead of curl's
  // generic write error.
  bool overflowed = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  auto& body = transfer->response->body;
  // Written as a subtraction so that size plus bytes cannot wrap, and body.size() never exceeds
  // max_body, so it cannot underflow. Example: max_body 1000, body 900 and 200 new bytes gives 200
  // > 100, an overflow.
  if (bytes > transfer->max_body - body.size()) {
    transfer->overflowed = true;
    return 0;  // makes curl stop with a write error
  }
  body.insert(body.end(), data, data + bytes);
  return bytes;
}

// Keeps the reason phrase of the last status line (after redirects and interim answers).
std::size_t read_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // Each status line starts a new response, so the reason and any body of a redirect or interim
  // answer are dropped. Example: "HTTP/1.1 404 Not Found\r\n" yields "Not Found", while "HTTP/2
  // 200\r\n" has no second space and leaves the reason empty.
  if (line.starts_with("HTTP/")) {
    transfer->response->reason.clear();
    transfer->response->body.clear();
    const std::size_t code = line.find(' ');
    const std::size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
    if (reason != std::string_view::npos) {
      std::string_view text = line.substr(reason + 1);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
      transfer->response->reason = std::string(text);
    }
  }
  // Returning fewer bytes than were received would make curl abort the transfer.
  return size * count;
}

// HTTP/2 carries no reason phrase; name the common codes ourselves.
std::string standard_reason(long status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

// Options travel through a variadic call: long numbers, pointers and callbacks, as libcurl reads
// them.
template <class T>
bool set(const CurlLibrary& curl, CURL* handle, CURLoption option, T value) {
  // libcurl reads numeric options as long, so this assert stops a plain int from being passed;
  // function pointers and decayed string literals count as pointers.
  static_assert(std::is_same_v<T, long> || std::is_pointer_v<T>, "libcurl takes long or pointers");
  return curl.easy_setopt(handle, option, value) == CURLE_OK;
}

}  // namespace

HttpResponse http_get(const std::string& address, std::string_view accept,
                      const UpdateTransport& transport, std::size_t max_body) {
  HttpResponse response;
  auto library = curl_library();
  if (!library) {
    response.failure = HttpFailure::setup;
    response.failure_text = library.error().text;
    return response;
  }
  const CurlLibrary& curl = **library;
  Transfer transfer{&response, max_body};
  EasyHandle easy(curl.easy_init(), EasyDeleter{&curl});
  HeaderList headers(curl.slist_append(nullptr, ("Accept: " + std::string(accept)).c_str()),
                     ListDeleter{&curl});
  const std::string user_agent(UPDATER_USER_AGENT);
  CURL* const h = easy.get();
  // Any false step, including a null handle or header list, leaves the request unsent. A
  // LOW_SPEED_LIMIT of 1 aborts the transfer when less than one byte per second arrives for
  // stall_seconds. The CA file and the proxy bypass are applied only when they are configured.
  const bool ready =
      h && headers && set(curl, h, CURLOPT_URL, address.c_str()) &&
      set(curl, h, CURLOPT_HTTPGET, 1L) && set(curl, h, CURLOPT_HTTPHEADER, headers.get()) &&
      set(curl, h, CURLOPT_USERAGENT, user_agent.c_str()) &&
      set(curl, h, CURLOPT_PROTOCOLS_STR, "https") &&
      set(curl, h, CURLOPT_REDIR_PROTOCOLS_STR, "https") &&
      set(curl, h, CURLOPT_FOLLOWLOCATION, 1L) && set(curl, h, CURLOPT_MAXREDIRS, 5L) &&
      set(curl, h, CURLOPT_SSL_VERIFYPEER, 1L) && set(curl, h, CURLOPT_SSL_VERIFYHOST, 2L) &&
      set(curl, h, CURLOPT_NOSIGNAL, 1L) &&
      set(curl, h, CURLOPT_CONNECTTIMEOUT, transport.connect_timeout_seconds) &&
      set(curl, h, CURLOPT_LOW_SPEED_LIMIT, 1L) &&
      set(curl, h, CURLOPT_LOW_SPEED_TIME, transport.stall_seconds) &&
      set(curl, h, CURLOPT_WRITEFUNCTION, &write_body) &&
      set(curl, h, CURLOPT_WRITEDATA, &transfer) &&
      set(curl, h, CURLOPT_HEADERFUNCTION, &read_header) &&
      set(curl, h, CURLOPT_HEADERDATA, &transfer) &&
      (transport.trusted_ca_file.empty() ||
       set(curl, h, CURLOPT_CAINFO, transport.trusted_ca_file.c_str())) &&
      (!transport.bypass_proxy || set(curl, h, CURLOPT_NOPROXY, "*"));
  if (!ready) {
    response.failure = HttpFailure::setup;
    return response;
  }
  char error_text[CURL_ERROR_SIZE] = {};
  // The buffer must outlive easy_perform; it stays empty when curl has no detail to give, and then
  // easy_strerror's text is used instead.
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  const CURLcode code = curl.easy_perform(h);
  // Checked before the result code, because an overflow also ends the transfer with a write error.
  if (transfer.overflowed) {
    response.failure = HttpFailure::too_large;
    return response;
  }
  if (code != CURLE_OK) {
    response.failure = HttpFailure::transfer;
    response.failure_text = error_text[0] ? error_text : curl.easy_strerror(code);
    return response;
  }
  // Read only after a successful transfer; a reason taken from the status line wins over the
  // standard one.
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  if (response.reason.empty()) response.reason = standard_reason(response.status);
  return response;
}

}  // namespace platform
