// Time to build the application descriptor, which lies on the start-up path.
// Prints `descriptor_build_us: <median microseconds>`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "boot/embedded_assets.h"
#include "descriptor/build_app_descriptor.h"

// Summing each descriptor's grant count keeps every build's result in use, and main returns 1 when
// the sum stays 0.
int main() {
  constexpr int RUNS = 200;
  std::vector<double> samples;
  samples.reserve(RUNS);
  std::size_t sink = 0;
  for (int i = 0; i < RUNS; ++i) {
    const auto start = std::chrono::steady_clock::now();
    platform::AppDescriptor descriptor = tavik::build_app_descriptor(tavik::embedded_asset_table());
    const auto end = std::chrono::steady_clock::now();
    sink += descriptor.command_grants.size();
    samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  // nth_element places the middle sample at index RUNS / 2 (100 of 200) without a full sort; with
  // an even count this is the upper of the two middle values.
  std::nth_element(samples.begin(), samples.begin() + RUNS / 2, samples.end());
  std::printf("descriptor_build_us: %.1f\n", samples[RUNS / 2]);
  return sink == 0 ? 1 : 0;
}
