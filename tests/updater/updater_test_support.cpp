/*
 * Supplies the updater tests with temporary folders, shell and file helpers, minisign signing and
 * a local HTTPS server. make_test_certificates creates a CA and a server certificate for
 * 127.0.0.1. TestServer serves with that certificate on its own thread, answering each GET path
 * from a registered handler or with 404. test_client trusts only that CA file, so these three are
 * made in that order.
 */
#include "tests/updater/updater_test_support.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/modules/updater/testing/updater_testing.h"

namespace updater_test {

namespace fs = std::filesystem;

// Tries up to 100 random names; create_directory returns false for a name that already exists, so
// a clash just moves on. After 100 clashes path_ stays empty and the test is marked failed.
TempDir::TempDir() {
  std::random_device random;
  for (int i = 0; i < 100; ++i) {
    auto candidate = fs::temp_directory_path() / ("updater-test-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  ADD_FAILURE() << "no temporary folder";
}

// The error_code overload keeps removal errors from throwing out of the destructor; an empty path_
// means nothing was created.
TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Output and errors are discarded; true only when std::system returns 0, which a zero exit status
// gives.
bool run_command(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool has_program(const std::string& name) { return run_command("command -v " + name); }

// Binary mode passes bytes unchanged; a file that can't be opened gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> to_bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string base64(std::string_view bytes) {
  // The length counts the NUL terminator too: 3 input bytes give 5, so the string ends up with 4
  // characters.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

bool make_test_certificates(const fs::path& dir, TestCertificates& out) {
  out.ca_file = dir / "ca.pem";
  out.cert_file = dir / "server.pem";
  out.key_file = dir / "server.key";
  const std::string d = "'" + dir.string() + "'";
  write_file(dir / "server.ext",
             "basicConstraints=critical,CA:FALSE\n"
             "keyUsage=critical,digitalSignature\n"
             "extendedKeyUsage=serverAuth\n"
             "subjectAltName=IP:127.0.0.1\n");
  return run_command("cd " + d +
                     " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"
                     " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Updater Test CA'"
                     " -addext basicConstraints=critical,CA:TRUE"
                     " -addext keyUsage=critical,keyCertSign,cRLSign") &&
         run_command("cd " + d +
                     " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes"
                     " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'") &&
         run_command("cd " + d +
                     " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key"
                     " -CAcreateserial -out server.pem -days 2 -extfile server.ext");
}

TestServer::TestServer(const TestCertificates& certificates)
    : server_(certificates.cert_file.c_str(), certificates.key_file.c_str()) {
  if (!server_.is_valid()) return;
  // Runs after each request and keeps only the headers of the latest one.
  server_.set_logger([this](const httplib::Request& request, const httplib::Response&) {
    std::lock_guard lock(mutex_);
    last_headers_.clear();
    for (const auto& [name, value] : request.headers) last_headers_[name] = value;
  });
  // The handler is copied under the lock and run after releasing it, so mutex_ is never held while
  // a response is built. Paths are counted even when no route matches.
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      ++hits_[request.path];
      const auto found = routes_.find(request.path);
      if (found != routes_.end()) handler = found->second;
    }
    if (handler) {
      handler(request, response);
    } else {
      response.status = 404;
    }
  });
  // Binds to a free port the system picks and serves on a separate thread; if binding fails, port_
  // is not positive and no thread starts.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ > 0) thread_ = std::thread([this] { server_.listen_after_bind(); });
}

TestServer::~TestServer() {
  stopping = true;
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void TestServer::on(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(handler);
}

void TestServer::serve(const std::string& path, int status, std::string body,
                       std::string content_type) {
  // The lambda copies status, body and content type, so the route owns them; a 204 answer gets no
  // body.
  on(path, [=](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    if (status != 204) response.set_content(body, content_type.c_str());
  });
}

std::map<std::string, std::string> TestServer::last_headers() const {
  std::lock_guard lock(mutex_);
  return last_headers_;
}

int TestServer::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = hits_.find(path);
  return found == hits_.end() ? 0 : found->second;
}

MinisignKey::MinisignKey(const fs::path& dir) : dir_(dir) {
  // -W makes the secret key without a password, so signing later needs no input; ok_ records
  // whether the command exited with 0.
  ok_ = run_command("cd '" + dir.string() + "' && minisign -G -W -p key.pub -s key.sec");
}

std::string MinisignKey::public_key_b64() const { return base64(read_file(dir_ / "key.pub")); }

std::string MinisignKey::sign_b64(std::string_view content, bool legacy) const {
  write_file(dir_ / "message.bin", content);
  // Every call reuses message.bin and message.sig; removing the old signature keeps a failed run
  // from returning a previous one.
  fs::remove(dir_ / "message.sig");
  const bool signed_ok =
      run_command("cd '" + dir_.string() + "' && minisign -S " + (legacy ? "-l " : "") +
                  "-s key.sec -m message.bin -x message.sig");
  EXPECT_TRUE(signed_ok) << "minisign -S failed";
  return base64(read_file(dir_ / "message.sig"));
}

platform::UpdateSettings test_settings(const std::string& endpoint, const std::string& public_key,
                                       const std::string& running_version) {
  platform::UpdateSettings settings;
  settings.endpoints = {endpoint};
  settings.public_key = public_key;
  const auto version = platform::parse_semantic_version(running_version);
  EXPECT_TRUE(version.ok()) << running_version;
  if (version) settings.running_version = *version;
  settings.product_name = "Product";
  return settings;
}

platform::UpdateClient test_client(platform::UpdateSettings settings,
                                   const TestCertificates& certificates) {
  auto client = platform::prepare_update_client(std::move(settings));
  EXPECT_TRUE(client.ok()) << (client.ok() ? "" : client.error().text);
  // Trusts only the test CA, skips any proxy, gives up connecting after 5 seconds, and counts 1
  // second without progress as a stall.
  platform::UpdateTransport transport;
  transport.trusted_ca_file = certificates.ca_file.string();
  transport.connect_timeout_seconds = 5;
  transport.stall_seconds = 1;
  transport.bypass_proxy = true;
  platform::UpdaterTesting::set_transport(*client, transport);
  return std::move(client).value();
}

platform::UpdateTarget windows_target() { return {"windows", "x86_64", "nsis"}; }

}  // namespace updater_test
