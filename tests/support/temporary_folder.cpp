/*
 * Creates a uniquely named folder, writes files below it and removes the whole tree in the
 * destructor. The canonical path is settled once in the constructor, and everything later builds
 * on it.
 */
#include "tests/support/temporary_folder.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tolvane::test_support {

TemporaryFolder::TemporaryFolder() : TemporaryFolder(std::filesystem::temp_directory_path()) {}

TemporaryFolder::TemporaryFolder(const std::filesystem::path& parent) {
  // mkdtemp replaces the six X characters in place, so the string afterwards holds the real name.
  std::string pattern = (parent / "tolvane-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder");
  path_ = std::filesystem::canonical(pattern);
}

TemporaryFolder::~TemporaryFolder() {
  // A test may have taken the owner's rights away to provoke a failure.
  std::error_code ignored;
  // Without these rights the folder could not be listed or emptied. Errors go into the error code
  // because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TemporaryFolder::write(const std::filesystem::path& relative,
                                             std::string_view bytes) const {
  const std::filesystem::path target = path_ / relative;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out a write error, such as a full disk, that the stream's destructor
  // would swallow.
  if (!out.flush())
    throw std::runtime_error("cannot write " + target.string());
  return target;
}

void TemporaryFolder::clear() const {
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(path_))
    std::filesystem::remove_all(entry.path());
}

}  // namespace tolvane::test_support
