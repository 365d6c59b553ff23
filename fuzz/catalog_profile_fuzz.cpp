// A profile group from outside bytes: the parts between "\n@@\n" lines become "config.txt"
// (lines and trailer), "selection.json", "自定义选重键.txt" and ".profile-pending.json", in this
// order; missing parts are missing files. Reading either fails with an error and no exception,
// or gives a document that, written into a fresh group and read back, keeps every value, and
// whose read-back form is a fixed point of writing and reading.

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/profile/profile_files.h"
#include "fuzz/fuzz_input.h"

namespace {

namespace fs = std::filesystem;
namespace fuzz = tolvane::core::fuzz;
using namespace tolvane::catalog;

constexpr std::string_view kNames[] = {kProfileConfigName, kProfileSelectionName,
                                       kProfileSelectionKeysName, kProfileJournalName};

// The document written into a fresh group in `folder` and read back.
SettingsDocument WrittenAndRead(const fs::path& folder, const SettingsDocument& document) {
  fs::create_directories(folder);
  const fs::path configuration = folder / std::string(kProfileConfigName);
  tolvane::platform::Error error;
  fuzz::Check(TLWriteProfile(configuration, document, &error));
  const std::optional<SettingsDocument> read = TLReadProfile(configuration, &error);
  fuzz::Check(read.has_value());
  return *read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFolder scratch;
  scratch.clear();
  const std::vector<std::string> parts = fuzz::SplitParts({data, size}, "\n@@\n", 4);
  for (std::size_t i = 0; i < parts.size(); ++i)
    scratch.write(fs::path("read") / std::string(kNames[i]), parts[i]);
  const fs::path configuration = scratch.path() / "read" / std::string(kProfileConfigName);

  tolvane::platform::Error error;
  const std::optional<SettingsDocument> document = TLReadProfile(configuration, &error);
  if (!document) {
    fuzz::Check(!error.message.empty());
    return 0;
  }
  // A line may carry settings the document left at their defaults ("候选布局" carries three),
  // so the first read back may hold more keys; each key kept, and the next round changes nothing.
  const SettingsDocument first = WrittenAndRead(scratch.path() / "first", *document);
  for (const auto& [key, value] : document->items())
    fuzz::Check(first.contains(key) && first[key] == value);
  fuzz::Check(WrittenAndRead(scratch.path() / "second", first) == first);
  return 0;
}
