/*
 * Sorts timings for percentiles, compares typed with seen text and reads this process's memory
 * from the kernel's status file.
 */
#include "bench/table/bench_measures.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace tolvane::bench {

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) {
    return 0;
  }
  std::sort(samples.begin(), samples.end());
  // Five samples at 0.5 give ceil(2.5) = 3, the third smallest; the clamp lets fraction 0 mean the
  // smallest.
  auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

long LostOrDoubled(std::u16string_view expected, std::u16string_view seen) {
  std::vector<int> row(seen.size() + 1, 0), next(seen.size() + 1, 0);
  for (const char16_t unit : expected) {
    // Each row holds common subsequence lengths for prefixes of seen. For "abcd" and "abbd" the
    // last is 3, so the result is 8 - 6 = 2.
    for (std::size_t j = 0; j < seen.size(); ++j)
      next[j + 1] = unit == seen[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
    std::swap(row, next);
  }
  const long common = row.back();
  return static_cast<long>(expected.size() + seen.size()) - 2 * common;
}

std::uint64_t ResidentBytes() {
  malloc_trim(0);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) {
      // The kernel gives this figure in units of 1024 bytes.
      return std::stoull(line.substr(6)) * 1024;
    }
  }
  return 0;
}

}  // namespace tolvane::bench
