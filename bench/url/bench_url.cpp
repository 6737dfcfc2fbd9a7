// URL parsing throughput: nanoseconds per address over a list of real https addresses, single
// thread, median of several passes after a warm-up pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/url/address.h"

int main() {
  std::ifstream in(std::string(TAVIK_CONFORMANCE_DIR) + "/urls/kasztp.txt", std::ios::binary);
  if (!in) return 0;  // no data on this machine: nothing to measure
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                             line.back() == '\n')) {
      line.pop_back();
    }
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return 0;

  std::size_t sink = 0;
  auto pass = [&] {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& line : lines) {
      auto parsed = platform::parse_address(line);
      if (parsed) sink += parsed->href().size();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
  };
  pass();  // warm-up
  std::vector<double> per_url;
  for (int i = 0; i < 9; ++i) per_url.push_back(pass() / static_cast<double>(lines.size()));
  std::sort(per_url.begin(), per_url.end());
  std::printf("url_parse_ns_per_url: %.1f\n", per_url[per_url.size() / 2]);
  if (sink == 0) std::printf("url_parse_sink: 0\n");
  return 0;
}
