/*
 * Installs a downloaded update and then ends the program. launch_update_installer verifies the
 * package signature and works out whether it is an .msi, an .exe or a zip holding one. It refuses
 * systems other than Windows, writes the installer into a new owner-only temporary folder and
 * builds the command line. It starts the installer through a hook or start_program, and only after
 * a successful start does it run the clean-up hook and end the process. Every failure after the
 * folder exists removes the folder and leaves the program running.
 */
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/modules/updater/installer_arguments.h"
#include "platform/modules/updater/sodium_init.h"
#include "platform/modules/updater/system_process.h"
#include "platform/modules/updater/update_package.h"
#include "platform/modules/updater/updater.h"

namespace platform {
namespace {

std::string random_suffix() {
  static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  ensure_sodium_ready();
  std::string suffix;
  // randombytes_uniform gives an unbiased index below 36, which is the alphabet's size without its
  // terminating NUL.
  for (int i = 0; i < 12; ++i) suffix += ALPHABET[randombytes_uniform(sizeof ALPHABET - 1)];
  return suffix;
}

// A new folder "<product>-<version>-updater-<random>" that no one else has, readable only by us.
Result<std::filesystem::path> create_update_folder(const UpdateOffer& offer) {
  const UpdateSettings& settings = offer.client.settings();
  std::error_code error;
  std::filesystem::path base = settings.temp_folder;
  if (base.empty()) base = std::filesystem::temp_directory_path(error);
  if (error) return update_error(UpdateFailure::temp_write_failed, error.message());
  // create_directory returns false without an error when the name already exists, so another
  // suffix is tried, up to 16 times; any real error ends the search.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto folder =
        base / (settings.product_name + "-" + offer.new_version + "-updater-" + random_suffix());
    if (std::filesystem::create_directory(folder, error)) {
      // Replacing the permissions with owner_all leaves the folder to its owner alone.
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      return folder;
    }
    if (error) return update_error(UpdateFailure::temp_write_failed, error.message());
  }
  return update_error(UpdateFailure::temp_write_failed, "no unused folder name");
}

Result<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream state is checked after close, so a failed flush of the last bytes is also caught;
  // the error text is the path.
  if (!out) return update_error(UpdateFailure::temp_write_failed, path.string());
  return {};
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Result<void> start_with_system(const InstallerLaunch& launch) {
  if (auto started = start_program(launch.program, installer_parameters(launch)); !started) {
    return update_error(UpdateFailure::installer_start_failed, started.error().text);
  }
  return {};
}

void end_process_now() {
  std::fflush(nullptr);
  // _Exit ends the process at once, without atexit handlers or static destructors; stdio buffers
  // are flushed first because they would otherwise be lost.
  std::_Exit(0);
}

}  // namespace

std::string installer_parameters(const InstallerLaunch& launch) {
  return join_installer_arguments(launch.arguments);
}

Result<void> launch_update_installer(const UpdateOffer& offer,
                                     std::span<const std::uint8_t> package) {
  const UpdateSettings& settings = offer.client.settings();
  // Checked here as well, so that no caller can bring unverified bytes to the disk.
  if (auto verified = verify_update_package(package, offer.package_signature, settings.public_key);
      !verified) {
    return verified.error();
  }
  const PackageKind kind = detect_package_kind(package);
  if (kind == PackageKind::unknown) return update_error(UpdateFailure::package_format_unknown);

  // For a zip this is only a starting value; the archive's installer entry decides the type.
  InstallerType type = kind == PackageKind::msi ? InstallerType::msi : InstallerType::exe;
  std::string archive_entry;
  if (kind == PackageKind::zip) {
    auto found = find_archive_installer(package);
    if (!found) return update_error(UpdateFailure::archive_unreadable, found.error().text);
    if (!*found) return update_error(UpdateFailure::archive_without_installer);
    type = (*found)->type;
    archive_entry = (*found)->entry_name;
  }
  // Checked before anything is written: a system that cannot run the installer gets nothing on
  // disk and keeps its running program.
  if (settings.target.os != "windows") {
    // The message names the kind of installer found, for the failure's text.
    return update_error(UpdateFailure::installer_not_supported, type == InstallerType::msi
                                                                    ? "a Windows Installer package"
                                                                    : "a Windows .exe installer");
  }

  auto folder = create_update_folder(offer);
  if (!folder) return folder.error();
  const auto discard_folder = [&folder] {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
  };

  std::filesystem::path installer;
  if (kind == PackageKind::zip) {
    if (auto unpacked = unpack_archive(package, *folder); !unpacked) {
      discard_folder();
      return update_error(UpdateFailure::temp_write_failed, unpacked.error().text);
    }
    // The installer keeps its archive entry name, inside the folder it was unpacked to.
    installer = *folder / archive_entry;
  } else {
    // Example: product "App" and version "2.1.0" give App-2.1.0-installer.msi.
    installer = *folder / (settings.product_name + "-" + offer.new_version + "-installer" +
                           (type == InstallerType::msi ? ".msi" : ".exe"));
    if (auto written = write_file(installer, package); !written) {
      discard_folder();
      return written.error();
    }
  }

  InstallerLaunch launch;
  launch.folder = *folder;
  if (type == InstallerType::exe) {
    launch.program = installer;
    launch.arguments = exe_installer_arguments(settings.program_arguments);
  } else {
    // An .msi is not run directly; it is handed to msiexec, which gets the package path as an
    // argument.
    launch.program = msiexec_program(environment_value("SYSTEMROOT"));
    launch.arguments = msi_installer_arguments(installer.string(), settings.program_arguments);
  }

  // The program ends only once its installer has started; a start that fails leaves it running.
  const InstallerHooks& hooks = settings.hooks;
  auto started = hooks.start_installer ? hooks.start_installer(launch) : start_with_system(launch);
  if (!started) {
    discard_folder();
    // An error that is already of kind installer_start_failed is passed on as it is; any other is
    // rewrapped with its text, so callers see one kind for every failed start.
    return is_update_failure(started.error(), UpdateFailure::installer_start_failed)
               ? started.error()
               : update_error(UpdateFailure::installer_start_failed, started.error().text);
  }
  if (hooks.clean_up_before_exit) hooks.clean_up_before_exit();
  if (hooks.end_process) {
    hooks.end_process();
  } else {
    end_process_now();
  }
  // Reached only when an end_process hook returns instead of ending the process.
  return {};
}

}  // namespace platform
