#pragma once

// Small measuring aids of the benchmarks: a stopwatch, percentiles, text lost or doubled and
// the resident memory of this process.

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tolvane::bench {

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  double Microseconds() const { return Seconds() * 1e6; }

 private:
  std::chrono::steady_clock::time_point start_;
};

// The value below which `fraction` of the samples lie (nearest rank); 0 for no samples.
double Percentile(std::vector<double> samples, double fraction);

// The median of `runs` calls of `measure`.
template <typename Measure>
double MedianOf(int runs, Measure measure) {
  std::vector<double> samples;
  for (int i = 0; i < runs; ++i) {
    samples.push_back(measure());
  }
  return Percentile(std::move(samples), 0.5);
}

// Characters missing from `seen` plus characters beyond `expected`: the lengths over their
// longest common subsequence.
long LostOrDoubled(std::u16string_view expected, std::u16string_view seen);

// Resident memory of this process in bytes, after returning freed heap pages to the system.
std::uint64_t ResidentBytes();

}  // namespace tolvane::bench
