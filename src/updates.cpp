#include "src/updates.h"

#include <nlohmann/json.hpp>

#include "platform/runtime/app_descriptor.h"
#include "platform/runtime/fatal.h"
#include "platform/runtime/shell_module.h"
#include "platform/runtime/update_module.h"

namespace tavik {
namespace {

constexpr std::string_view NO_UPDATE = "no_update";

}  // namespace

platform::UpdateSettings update_settings_of(const platform::AppHandle& app) {
  const platform::AppDescriptor& descriptor = platform::app_descriptor(app);
  platform::UpdateSettings settings;
  const auto& modules = descriptor.app_settings.module_settings;
  if (const auto found = modules.find(platform::UPDATER_MODULE);
      found != modules.end() && found->second.is_object()) {
    // A value of the wrong type leaves the setting empty, which the updater then reports.
    const nlohmann::json& updater = found->second;
    if (const auto endpoints = updater.find("endpoints");
        endpoints != updater.end() && endpoints->is_array()) {
      for (const auto& endpoint : *endpoints) {
        if (endpoint.is_string()) settings.endpoints.push_back(endpoint.get<std::string>());
      }
    }
    if (const auto key = updater.find("pubkey"); key != updater.end() && key->is_string()) {
      settings.public_key = key->get<std::string>();
    }
  } else {
    settings.endpoints = descriptor.app_settings.update_endpoints;
    settings.public_key = descriptor.app_settings.update_public_key;
  }
  settings.running_version = descriptor.product_identity.package_version;
  settings.product_name = descriptor.product_identity.display_name;
  settings.target.installer_kind = INSTALLER_KIND;
  settings.program_arguments = platform::program_arguments_at_start();
  // Once the installer runs, the window placements are saved and the windows go away before the
  // process ends. The handle is weak: settings may outlive the application in a client.
  settings.hooks.clean_up_before_exit = [weak = std::weak_ptr(app.core)] {
    if (const auto core = weak.lock()) platform::clean_up_before_exit(platform::AppHandle{core});
  };
  // The installer is running by the time this is called; the program ends at once, so no page
  // call is answered and nothing can get in the installer's way.
  settings.hooks.end_process = [] { platform::terminate_process(0); };
  return settings;
}

platform::Result<std::optional<platform::UpdateOffer>> find_update(
    const platform::AppHandle& app, const UpdateClientMaker& make_client) {
  if (!platform::is_module_attached(app, platform::UPDATER_MODULE)) {
    platform::fatal("the updater module is not attached");
  }
  auto client = make_client ? make_client(update_settings_of(app))
                            : platform::prepare_update_client(update_settings_of(app));
  if (!client) return client.error();
  return platform::look_for_update(*client);
}

void update_check(platform::CommandRequest request) { update_check_with(std::move(request), {}); }

void update_check_with(platform::CommandRequest request, const UpdateClientMaker& make_client) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  auto found = find_update(app, make_client);
  // Every failure reads as "no update" to the page.
  if (found.ok() && found->has_value()) {
    platform::answer_command(request, nlohmann::json((*found)->new_version));
  } else {
    platform::answer_command(request, nlohmann::json(nullptr));
  }
}

void update_install(platform::CommandRequest request) {
  update_install_with(std::move(request), {});
}

void update_install_with(platform::CommandRequest request, const UpdateClientMaker& make_client) {
  const platform::AppHandle app = platform::caller_app_handle(request);
  const auto reject = [&request](const platform::Error& error) {
    platform::answer_command(request, platform::Error{platform::describe_update_error(error)});
  };
  auto found = find_update(app, make_client);
  if (!found) return reject(found.error());
  if (!found->has_value()) {
    platform::answer_command(request, platform::Error{std::string(NO_UPDATE)});
    return;
  }
  const platform::UpdateOffer& offer = **found;
  auto package = platform::fetch_update_package(offer);
  if (!package) return reject(package.error());
  // Nothing has been written to disk before this check passes.
  if (auto verified = platform::verify_update_package(*package, offer.package_signature,
                                                      offer.client.settings().public_key);
      !verified) {
    return reject(verified.error());
  }
  if (auto launched = platform::launch_update_installer(offer, *package); !launched) {
    return reject(launched.error());
  }
  // Only reached when ending the process returned.
  platform::relaunch_application(app);
}

}  // namespace tavik
