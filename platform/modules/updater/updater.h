// The application updater: finds a newer release in the maker's update manifest, downloads its
// package, checks the package's minisign signature and hands it to its installer.
//
// Every caller builds its own client; the operations share no state and may run on any number of
// worker threads at once. Nothing of a package reaches the disk before its signature verifies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/base/semantic_version.h"
#include "platform/modules/updater/system_process.h"
#include "platform/modules/updater/update_errors.h"

namespace platform {

// The words a manifest's platform keys are made of.
struct UpdateTarget {
  std::string os;              // "windows", "linux", …
  std::string arch;            // "x86_64", "aarch64", …
  std::string installer_kind;  // "nsis", "msi", "deb", "rpm", "appimage" or "unknown"
};

// The system and processor this executable was built for; the installer kind is "unknown" until
// the application names the kind its copy was delivered with.
UpdateTarget build_update_target();

// How an installer is to be started: the program and its arguments, each already in the form it
// takes on a Windows command line.
struct InstallerLaunch {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path folder;  // the temporary folder that holds the package
};

// The arguments joined with single spaces, as the system's start call takes them.
std::string installer_parameters(const InstallerLaunch& launch);

// Steps around the installer's start. Empty members take the defaults noted.
struct InstallerHooks {
  // Runs once the installer has started, before the process ends (hides windows, releases the
  // platform's resources). Default: nothing.
  std::function<void()> clean_up_before_exit;
  // Starts the installer without waiting for it. Default: the system's own start ("open" with the
  // window shown) on Windows; elsewhere an error.
  std::function<Result<void>(const InstallerLaunch&)> start_installer;
  // Ends the process with exit code 0. Default: flush the standard streams, then _Exit(0), so no
  // static destructor runs under the feet of the other threads.
  std::function<void()> end_process;
};

// Everything the updater is configured with; plain values from the application.
struct UpdateSettings {
  std::vector<std::string> endpoints;  // manifest addresses, each https, tried in order
  std::string public_key;              // base64 of a minisign public-key file
  SemanticVersion running_version;     // the running program's version
  std::string product_name;            // names the temporary folders and installer files
  UpdateTarget target = build_update_target();
  std::vector<std::string> program_arguments;  // the program's own arguments, without its path
  std::filesystem::path temp_folder;           // empty: the system's temporary folder
  InstallerHooks hooks;
};

// Connection limits of the HTTP client. Only the test-only seam (updater_testing.h) can change
// them or add a trust anchor; the shipped program always uses the defaults.
struct UpdateTransport {
  long connect_timeout_seconds = 30;
  long stall_seconds = 60;  // abort when under one byte a second for this long
  std::size_t max_manifest_bytes = std::size_t{4} << 20;
  std::size_t max_package_bytes = std::size_t{512} << 20;
  std::string trusted_ca_file;  // empty: the system's certificate store
  bool bypass_proxy = false;
};

// A configured updater, built by prepare_update_client.
class UpdateClient {
 public:
  const UpdateSettings& settings() const { return settings_; }
  const std::filesystem::path& executable_path() const { return executable_path_; }
  const UpdateTransport& transport() const { return transport_; }

 private:
  friend Result<UpdateClient> prepare_update_client(UpdateSettings settings);
  friend struct UpdaterTesting;
  UpdateClient() = default;

  UpdateSettings settings_;
  std::filesystem::path executable_path_;
  UpdateTransport transport_;
};

// What a check yields when the manifest announces a newer version.
struct UpdateOffer {
  std::string new_version;  // canonical semantic-version text
  std::string package_address;
  std::string package_signature;  // base64 of a minisign signature file
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  UpdateClient client;  // the client that found it; fetching and installing go on with it
};

// Builds a client from the settings. Fails when no endpoint is set, an endpoint is not https,
// or this executable's path or folder is unknown.
[[nodiscard]] Result<UpdateClient> prepare_update_client(UpdateSettings settings);

// Asks the endpoints in turn for the manifest; an offer when it names a version newer than the
// running one, none when it does not (or an endpoint answers 204). Blocks on the network: call
// from a worker thread.
[[nodiscard]] Result<std::optional<UpdateOffer>> look_for_update(const UpdateClient& client);

// Downloads the offer's package whole into memory. Blocks on the network.
[[nodiscard]] Result<std::vector<std::uint8_t>> fetch_update_package(const UpdateOffer& offer);

// Checks a minisign signature (https://jedisct1.github.io/minisign/): "Ed" signs the bytes,
// "ED" their BLAKE2b-512 hash, and the global signature covers signature and trusted comment.
// `package_signature` and `public_key` are base64 of the whole signature and key files.
[[nodiscard]] Result<void> verify_update_package(std::span<const std::uint8_t> package,
                                                 std::string_view package_signature,
                                                 std::string_view public_key);

// Verifies the package against the offer's signature and the client's key, writes it to a new
// temporary folder and starts its installer; once that has started, runs the clean-up and ends
// the process with exit code 0. Returns an error, with the program still running, when the
// package does not verify, cannot be installed here or its installer does not start; returns
// success only when an injected end_process returned.
[[nodiscard]] Result<void> launch_update_installer(const UpdateOffer& offer,
                                                   std::span<const std::uint8_t> package);

}  // namespace platform
