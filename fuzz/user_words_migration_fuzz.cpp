// A migration package from outside bytes: the parts between "\n@@\n" lines are entries of the
// package folder, each a first line naming the entry and the bytes of its "用户调整.txt" (an
// entry name starting with "-" is a plain file instead of a schema folder). Reading either fails
// with one message, or returns only schemas that exist, in name order, with validated records
// whose count is their number of lines.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "user_words/migration_package.h"
#include "user_words/word_import.h"

namespace {

namespace fs = std::filesystem;
namespace fuzz = tolvane::core::fuzz;
using namespace tolvane::user_words;

// One path component that stays inside the package.
std::string EntryName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\0')
      c = '_';
  return name.empty() || name == "." || name == ".." ? "_" + name : name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFolder scratch;
  static const std::vector<std::string> existing = {"五笔86", "拼音", "郑码"};
  scratch.clear();
  const fs::path package = scratch.path() / "package";
  fs::create_directories(package);
  for (const std::string& part :
       fuzz::SplitParts({data, size}, "\n@@\n", kMigrationEntryLimit + 2)) {
    const std::size_t end = part.find('\n');
    const std::string name = EntryName(part.substr(0, end));
    const std::string bytes = end == std::string::npos ? "" : part.substr(end + 1);
    if (name.front() == '-')
      scratch.write(package / name, bytes);
    else
      scratch.write(package / name / "用户调整.txt", bytes);
  }
  tolvane::platform::Error error;
  const auto schemas = TLReadUserWordMigration(package, existing, &error);
  if (!schemas) {
    fuzz::Check(!error.message.empty());
    return 0;
  }
  fuzz::Check(!schemas->empty());
  for (std::size_t i = 0; i < schemas->size(); ++i) {
    const MigrationSchema& schema = (*schemas)[i];
    fuzz::Check(std::find(existing.begin(), existing.end(), schema.schema) != existing.end());
    fuzz::Check(i == 0 || (*schemas)[i - 1].schema < schema.schema);
    const auto again = TLValidateUserWordImport(schema.records, &error);
    fuzz::Check(again && *again == schema.records);
    fuzz::Check(schema.count == static_cast<std::size_t>(std::count(schema.records.begin(),
                                                                    schema.records.end(), u'\n')));
  }
  return 0;
}
