// Real parts for the updater's tests: temporary folders, a test CA and an HTTPS server on
// 127.0.0.1, minisign keys and signatures made with the minisign tool.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/modules/updater/updater.h"

namespace updater_test {

// Whether `error` is the updater's `failure`: its kind and code say so, and its text opens with
// the failure's sentence (the text a page receives).
inline bool failed_with(const platform::Error& error, platform::UpdateFailure failure) {
  return platform::is_update_failure(error, failure) &&
         error.text.starts_with(platform::update_failure_text(failure));
}
template <class T>
bool failed_with(const platform::Result<T>& result, platform::UpdateFailure failure) {
  return !result.ok() && failed_with(result.error(), failure);
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The names of everything directly inside.
  std::vector<std::string> listing() const;

 private:
  std::filesystem::path path_;
};

// Runs a shell command; true when it exits 0. Output goes to a log file in `dir`.
bool run_command(const std::string& command);
bool has_program(const std::string& name);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
std::vector<std::uint8_t> to_bytes(std::string_view text);
std::string base64(std::string_view bytes);

// A CA and a server certificate for IP 127.0.0.1 signed by it, made with the openssl tool.
struct TestCertificates {
  std::filesystem::path ca_file, cert_file, key_file;
};
bool make_test_certificates(const std::filesystem::path& dir, TestCertificates& out);

// An HTTPS server on 127.0.0.1 (port chosen by the system). Routes are set per path; a request
// to any other path answers 404. The last request's headers are kept.
class TestServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  explicit TestServer(const TestCertificates& certificates);
  ~TestServer();
  bool ok() const { return port_ > 0; }
  std::string url(const std::string& path) const;
  void on(const std::string& path, Handler handler);
  void serve(const std::string& path, int status, std::string body,
             std::string content_type = "application/json");
  std::map<std::string, std::string> last_headers() const;
  int hits(const std::string& path) const;
  // Set when the test ends, so a stalled handler returns.
  std::atomic<bool> stopping{false};

 private:
  httplib::SSLServer server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::string> last_headers_;
};

// A minisign key pair made with `minisign -G -W`.
class MinisignKey {
 public:
  explicit MinisignKey(const std::filesystem::path& dir);
  bool ok() const { return ok_; }
  // The base64 of the public-key file, as the updater's settings carry it.
  std::string public_key_b64() const;
  // The base64 of a signature file over `content`; legacy = "Ed", else prehashed "ED".
  std::string sign_b64(std::string_view content, bool legacy) const;

 private:
  std::filesystem::path dir_;
  bool ok_ = false;
};

// Settings for a client of `server`'s /latest.json with the given running version.
platform::UpdateSettings test_settings(const std::string& endpoint, const std::string& public_key,
                                       const std::string& running_version = "0.1.8");

// prepare_update_client plus the test transport: the test CA as the only trust anchor and short
// time limits.
platform::UpdateClient test_client(platform::UpdateSettings settings,
                                   const TestCertificates& certificates);

platform::UpdateTarget windows_target();

}  // namespace updater_test
