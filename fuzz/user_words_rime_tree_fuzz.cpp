// A Rime dictionary tree from outside bytes: the parts between "\n@@\n" lines are files of the
// chosen folder, the first "root.dict.yaml", each other a first line naming the file (relative,
// "." and ".." components made harmless) and its bytes; a name starting with "@" makes a
// symbolic link of that name to a dictionary outside the folder instead. The conversion either
// fails with one message, or gives validated records that hold nothing from outside the folder.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "user_words/rime_dictionary_tree.h"
#include "user_words/word_import.h"

namespace {

namespace fs = std::filesystem;
namespace fuzz = tolvane::core::fuzz;
using namespace tolvane::user_words;

constexpr std::string_view kOutside = "---\nname: outside\nversion: \"1\"\n...\n逃逸\ttaoyi\t100\n";

// A relative path whose every component stays inside the tree.
fs::path TreePath(const std::string& name) {
  fs::path path;
  std::string component;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      if (component.empty() || component == "." || component == "..")
        component = "_" + component;
      path /= component;
      component.clear();
    } else {
      component += name[i] == '\0' ? '_' : name[i];
    }
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFolder scratch;
  scratch.clear();
  const fs::path outside = scratch.write("outside.dict.yaml", kOutside);
  scratch.write("outside.txt", "逃逸\t1000\n");
  const fs::path tree = scratch.path() / "tree";
  const std::vector<std::string> parts = fuzz::SplitParts({data, size}, "\n@@\n", 64);
  scratch.write(tree / "root.dict.yaml", parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const std::size_t end = part.find('\n');
    const std::string name = part.substr(0, end);
    const std::string bytes = end == std::string::npos ? "" : part.substr(end + 1);
    std::error_code ignored;
    if (!name.empty() && name.front() == '@') {
      const fs::path link = tree / TreePath(name.substr(1));
      fs::create_directories(link.parent_path(), ignored);
      fs::create_symlink(outside, link, ignored);
    } else {
      try {
        scratch.write(tree / TreePath(name), bytes);
      } catch (const std::exception&) {
        // A name that clashes with a folder or file of an earlier part: left out.
      }
    }
  }
  std::size_t files = 0;
  tolvane::platform::Error error;
  const std::optional<std::u16string> records =
      TLConvertRimeDictionaryTree(tree / "root.dict.yaml", &files, &error, {}, true);
  if (!records) {
    fuzz::Check(!error.message.empty());
    return 0;
  }
  fuzz::Check(files >= 1 && files <= kTreeFileLimit);
  if (std::string_view(reinterpret_cast<const char*>(data), size).find("逃逸") ==
      std::string_view::npos)
    fuzz::Check(records->find(u"逃逸") == std::u16string::npos);
  const auto again = TLValidateUserWordImport(*records, &error);
  fuzz::Check(again && *again == *records);
  return 0;
}
