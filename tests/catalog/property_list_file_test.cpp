/*
 * Checks that a property list written to disk reads back equal, and that a missing path or a FIFO
 * throws std::runtime_error.
 */
#include "catalog/settings/property_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>

#include "catalog_fixture.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

TEST(PropertyListFile, ReadsAReceiptAndRefusesWhatIsNoRegularFileAtOnce) {
  testing::TemporaryFolder folder;
  const platform::PropertyValue receipt = platform::PropertyDictionary{{"root", "/home/栖桐"}};
  folder.write("base.plist", platform::SerializePropertyList(receipt));
  EXPECT_EQ(ReadPropertyListFile(folder.path() / "base.plist"), receipt);

  // Nobody opens this FIFO for writing, so a reader with a plain blocking open would hang here
  // instead of throwing.
  ASSERT_EQ(::mkfifo((folder.path() / "fifo.plist").c_str(), 0600), 0);
  for (const char* name : {"missing.plist", "fifo.plist"}) {
    EXPECT_THROW(ReadPropertyListFile(folder.path() / name), std::runtime_error) << name;
  }
}

}  // namespace
}  // namespace tolvane::catalog
