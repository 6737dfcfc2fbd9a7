// fuzz-links: tavik_descriptor tavik_assets
// Any bytes as a run-time grant document: reading never crashes; a document read, written back as
// JSON and read again is the same document; and adding it to the live grants either succeeds or
// changes nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "boot/embedded_assets.h"
#include "descriptor/build_app_descriptor.h"
#include "platform/grants/grant_document.h"
#include "platform/grants/live_grants.h"
#include "platform/grants/permission_lookup.h"
#include "platform/runtime/local_origin.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The descriptor is built once from the embedded asset table and shared by every run; its
// permission tables supply both the command list and the live grants' tables.
const platform::AppDescriptor& descriptor() {
  static const platform::AppDescriptor built =
      tavik::build_app_descriptor(tavik::embedded_asset_table());
  return built;
}

// Every command a grant document can name through the descriptor's tables.
const std::vector<std::string>& known_commands() {
  // Gathers every allowed and denied command of every entry in every table, keeping duplicates; a
  // repeated name only counts its entries twice, so a zero total stays zero.
  static const std::vector<std::string> commands = [] {
    std::vector<std::string> all;
    for (const auto& [table_name, table] : descriptor().permission_tables) {
      for (const auto& [id, entry] : table.permission_entries) {
        all.insert(all.end(), entry.allow_commands.begin(), entry.allow_commands.end());
        all.insert(all.end(), entry.deny_commands.begin(), entry.deny_commands.end());
      }
    }
    return all;
  }();
  return commands;
}

// Both reads are compared through this written form, so the round trip checks the JSON text rather
// than the structs; remote addresses sit under "remote" then "urls".
nlohmann::json document_json(const platform::GrantDocument& document) {
  return {{"identifier", document.identifier},
          {"description", document.description},
          {"windows", document.windows},
          {"webviews", document.webviews},
          {"local", document.local},
          {"remote", {{"urls", document.remote_urls}}},
          {"permissions", document.permissions}};
}

// Only commands the tables name are looked up, so entries under any other command name go
// uncounted.
std::size_t entry_count(const platform::LiveGrants& grants) {
  std::size_t count = 0;
  for (const auto& command : known_commands()) {
    count += grants.command_entries(command).size() + grants.denied_entries(command).size();
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = platform::parse_grant_document(text);
  if (!document) return 0;
  const std::string written = document_json(*document).dump();
  const auto again = platform::parse_grant_document(written);
  fuzz::require(again.ok() && document_json(*again).dump() == written,
                "a written document reads back the same", written);

  // Built fresh for each input, so any entry counted afterwards came from this document.
  platform::LiveGrants grants({}, {}, descriptor().permission_tables,
                              platform::local_page_origin(descriptor()));
  // The raw text is passed, not the parsed document; only refusal is checked, and it must leave
  // the grants empty.
  if (!grants.grant_commands_to_origin(text)) {
    fuzz::require(entry_count(grants) == 0, "a refused document adds nothing", text);
  }
  return 0;
}
