// The UTF-8 text-file writer.

#include "core/table/settings/utf8_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "composition_fixture.h"
#include "settings_fixture.h"

namespace tolvane::core::testing {
namespace {

TEST(WriteUtf8TextFile, WritesTheEncodedTextAndRefusesEmbeddedNul) {
  const TempFolder folder;
  const auto path = folder.path() / "a.txt";
  // A lone surrogate has no UTF-8 form and is written as U+FFFD, the bytes EF BF BD. They follow
  // the byte order mark and the three bytes of 选.
  WriteUtf8TextFile(path, u"选\xD800", true);
  const auto bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes, std::string("\xEF\xBB\xBF\xE9\x80\x89\xEF\xBF\xBD"));

  // The explicit length of 8 keeps the NUL and the four letters after it; without it the string
  // would end at "bad".
  const std::filesystem::path withNul(std::string("bad\0name", 8));
  EXPECT_THAT([&] { WriteUtf8TextFile(withNul, u"x", false); },
              ::testing::ThrowsMessage<std::invalid_argument>(
                  ::testing::StrEq("Embedded NUL in configuration path")));
}

TEST(WriteUtf8TextFile, UnwritableFolderIsReportedNotTruncated) {
  const TempFolder folder;
  // The parent folder is not created, so the file cannot be opened.
  const auto path = folder.path() / "missing" / "a.txt";
  EXPECT_THAT(
      [&] { WriteUtf8TextFile(path, u"x", false); },
      ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Cannot write configuration")));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tolvane::core::testing
