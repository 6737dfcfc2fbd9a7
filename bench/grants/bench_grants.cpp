// Prints the cost of one grant check (with the compiled-in grants, and after 100 company-server
// grants) and of building the permission tables and the compiled-in grants.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "descriptor/command_grants.h"
#include "descriptor/shell_permissions.h"
#include "platform/grants/live_grants.h"
#include "platform/url/address.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every address passed here is a fixed literal or built from one, so a parse failure ends the
// benchmark with exit code 1 rather than timing nothing.
platform::ParsedAddress address(const std::string& text) {
  auto parsed = platform::parse_address(text);
  if (!parsed) {
    std::fprintf(stderr, "bench_grants: %s does not parse\n", text.c_str());
    std::exit(1);
  }
  return *parsed;
}

// Builds the compiled-in grants as the descriptor does, then hands them, an empty second grant
// table, the taken-over permission tables and the given address to LiveGrants; a failed build
// exits with 1.
std::unique_ptr<platform::LiveGrants> compiled_grants() {
  auto tables = tavik::build_permission_tables();
  auto grants = tavik::build_command_grants(tables);
  if (!grants) {
    std::fprintf(stderr, "bench_grants: %s\n", grants.error().text.c_str());
    std::exit(1);
  }
  return std::make_unique<platform::LiveGrants>(std::move(*grants), platform::CommandGrantTable{},
                                                std::move(tables),
                                                address("http://tavik.localhost/index.html"));
}

std::string server_grant(const std::string& origin) {
  return R"({"description":"company server","identifier":"custom-server",)"
         R"("permissions":["core:default","core:window:allow-start-dragging","allow-alive",)"
         R"("allow-set-badge","allow-notify-msg","allow-open-external","allow-open-preview",)"
         R"("allow-expect-download","allow-update-check","allow-update-install",)"
         R"("allow-set-server","allow-get-server","allow-clear-server"],)"
         R"("remote":{"urls":[")" +
         origin + R"(/*",")" + origin + R"("]},"windows":["main","preview"]})";
}

// The best of several rounds, in nanoseconds per check.
double check_ns(const platform::LiveGrants& grants, const platform::ParsedAddress& caller) {
  constexpr int ROUNDS = 7;
  constexpr int CHECKS = 200000;
  double best = 1e300;
  std::size_t admitted = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < CHECKS; ++i) {
      // admitted counts successes so a refusal is caught after timing instead of adding a branch
      // inside the timed loop.
      admitted += grants.enforce_command_grant("get_server", "main", "main", caller).admitted;
    }
    const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
    // The minimum over 7 rounds of the per-check average across 200000 calls is kept, not the
    // median.
    best = std::min(best, spent.count() / CHECKS);
  }
  // All 1,400,000 checks must be admitted, otherwise the figure would time a refusal path.
  if (admitted != std::size_t{ROUNDS} * CHECKS) {
    std::fprintf(stderr, "bench_grants: the caller was refused\n");
    std::exit(1);
  }
  return best;
}

double build_us() {
  constexpr int ROUNDS = 50;
  double best = 1e300;
  std::size_t keys = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    const auto start = Clock::now();
    auto tables = tavik::build_permission_tables();
    auto grants = tavik::build_command_grants(tables);
    const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
    best = std::min(best, spent.count());
    // A failed build adds 0 keys, so the total below no longer matches and the benchmark exits.
    keys += grants ? grants->size() : 0;
  }
  if (keys != std::size_t{ROUNDS} * 104) {
    std::fprintf(stderr, "bench_grants: the grants were not built\n");
    std::exit(1);
  }
  return best;
}

}  // namespace

int main() {
  const auto grants = compiled_grants();
  std::printf("grant_check_ns: %.1f\n", check_ns(*grants, address("https://tavik.app/app")));

  // Adds 100 grants for distinct origins chat0 to chat99 on port 8443, so the second timing runs
  // against the grown set.
  for (int i = 0; i < 100; ++i) {
    const std::string origin = "https://chat" + std::to_string(i) + ".corp.example:8443";
    if (!grants->grant_commands_to_origin(server_grant(origin))) {
      std::fprintf(stderr, "bench_grants: grant for %s refused\n", origin.c_str());
      return 1;
    }
  }
  std::printf("grant_check_ns_100_servers: %.1f\n",
              check_ns(*grants, address("https://chat57.corp.example:8443/app")));

  std::printf("grant_table_build_us: %.1f\n", build_us());
  return 0;
}
