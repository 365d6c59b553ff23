// The driver a fuzz target links outside a fuzzing build: every file named on the command line,
// or found directly in a folder named there, goes once through LLVMFuzzerTestOneInput. A corpus
// that holds no file fails, so that a lost corpus does not pass unnoticed.
//
// With --mutations=N, each file is followed by N variants of it (bits flipped, bytes set, runs
// cut out, doubled or cut off), drawn from a fixed seed, so that a sanitizer build drives the
// readers well beyond their samples and a report names an input that comes back every run.
// TOLVANE_RELIABILITY_REPORT names a file that receives the count of inputs run, appended as
// one "fuzz_execs N" line.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// A small fixed-seed generator, the same on every machine.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15u + 1) {}
  std::size_t below(std::size_t bound) { return bound == 0 ? 0 : next() % bound; }

 private:
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::uint64_t state_;
};

Bytes Mutated(Bytes bytes, Draw& draw) {
  const std::size_t at = draw.below(bytes.size() + 1);
  const std::size_t run = 1 + draw.below(std::min<std::size_t>(16, bytes.size() - at + 1));
  switch (draw.below(bytes.empty() ? 1 : 5)) {
    case 0:
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   static_cast<std::uint8_t>(draw.below(256)));
      break;
    case 1:
      bytes[std::min(at, bytes.size() - 1)] ^= static_cast<std::uint8_t>(1u << draw.below(8));
      break;
    case 2:
      bytes[std::min(at, bytes.size() - 1)] = static_cast<std::uint8_t>(draw.below(256));
      break;
    case 3:
      bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, bytes.size() - 1)),
                  bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + run, bytes.size())));
      break;
    default: {
      const std::size_t from = std::min(at, bytes.size() - 1);
      const Bytes copy(
          bytes.begin() + static_cast<std::ptrdiff_t>(from),
          bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from + run, bytes.size())));
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(from), copy.begin(), copy.end());
    }
  }
  return bytes;
}

void Run(const Bytes& bytes) {
  // An empty vector's data() may be null; libFuzzer never passes null.
  static const std::uint8_t kNothing = 0;
  LLVMFuzzerTestOneInput(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
}

std::vector<fs::path> CorpusFiles(const std::vector<char*>& arguments) {
  std::vector<fs::path> files;
  for (char* argument : arguments) {
    if (fs::is_directory(argument)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(argument))
        if (entry.is_regular_file())
          files.push_back(entry.path());
    } else {
      files.emplace_back(argument);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kMutations = "--mutations=";
  std::size_t mutations = 0;
  std::vector<char*> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(kMutations))
      mutations = std::strtoull(argv[i] + kMutations.size(), nullptr, 10);
    else
      arguments.push_back(argv[i]);
  }
  const std::vector<fs::path> files = CorpusFiles(arguments);
  if (files.empty()) {
    std::cerr << "no corpus file\n";
    return 1;
  }
  std::size_t replayed = 0;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const fs::path& file = files[index];
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
      std::cerr << "cannot read " << file << '\n';
      return 1;
    }
    const Bytes bytes{std::istreambuf_iterator<char>(stream), {}};
    std::cout << file.filename().string() << " (" << bytes.size() << " bytes)" << std::endl;
    Run(bytes);
    Draw draw(index);
    Bytes variant = bytes;
    for (std::size_t round = 0; round < mutations; ++round) {
      // Every eighth variant starts again from the sample, so that changes do not pile up.
      variant = Mutated(round % 8 == 0 ? bytes : variant, draw);
      std::cout << file.filename().string() << " variant " << round << std::endl;
      Run(variant);
    }
    replayed += 1 + mutations;
  }
  std::cout << replayed << " inputs replayed\n";
  if (const char* report = std::getenv("TOLVANE_RELIABILITY_REPORT"))
    std::ofstream(report, std::ios::app) << "fuzz_execs " << replayed << '\n';
  return 0;
}
