/*
 * Gives a test a uniquely named folder under the system's temporary directory and deletes it with
 * everything inside when the owning object is destroyed, ignoring deletion errors.
 */
#include "catalog_fixture.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace tolvane::catalog::testing {

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "catalog-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("Cannot create a temporary folder");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tolvane::catalog::testing
