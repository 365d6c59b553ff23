#pragma once

// The inference library ships its CPU back end as one shared library per processor generation,
// "libggml-cpu-<generation>.so" in the program's "Contents/Frameworks"; at run time it loads
// the one that scores highest on the processor, by the score each library reports itself. An
// install keeps two of them: the best for the processor it runs on, and the one that asks the
// least of a processor, so that a home taken to another machine still runs (more slowly) until
// an update chooses again there.

#include <string>
#include <vector>

namespace tolvane::maintenance {

inline constexpr const char* kFrameworksFolder = "Contents/Frameworks";

struct CpuBackend {
  std::string name;  // the file name
  int score = 0;     // 0: this processor cannot run it, or it does not load
};

// The back ends in `folder`, sorted by name, each with its score on this processor.
std::vector<CpuBackend> CpuBackends(const std::string& folder);

// The file names to leave out of `backends`: all but the highest and the lowest positive score
// (the first name on a tie). Nothing when no back end runs here, so nothing is lost.
std::vector<std::string> CpuBackendsToOmit(const std::vector<CpuBackend>& backends);

// Leaves the back ends this processor does not need out of a verified program bundle and its
// manifest.
void KeepCpuBackendsForThisProcessor(const std::string& program);

// The back end the program loads on this processor ("" when none runs), and whether it is the
// one chosen for the processor it was installed on (false: it runs on the least demanding one
// only, because the home moved to a processor that cannot run the chosen one).
struct LoadedCpuBackend {
  std::string name;
  bool chosenHere = true;
};
LoadedCpuBackend CpuBackendOf(const std::string& program);

}  // namespace tolvane::maintenance
