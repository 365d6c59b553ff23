// The UTF-16 to UTF-8 encoder and the UTF-8 text-file writer.

#include "core/table/settings/utf8_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "composition_fixture.h"
#include "settings_fixture.h"

namespace tolvane::core::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EncodeUtf8Text, EncodesEveryLengthAndReplacesLoneSurrogates) {
  struct Case {
    const char* name;
    std::u16string text;
    bool bom;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", u"", false, {}},
      {"only the mark", u"", true, {0xEF, 0xBB, 0xBF}},
      {"ascii", u"A~", false, {0x41, 0x7E}},
      {"nul unit", std::u16string(1, u'\0'), false, {0x00}},
      {"two bytes", u"\u00E9", false, {0xC3, 0xA9}},
      {"two bytes upper end", u"\u07FF", false, {0xDF, 0xBF}},
      {"three bytes", u"\u0800\u6C49", false, {0xE0, 0xA0, 0x80, 0xE6, 0xB1, 0x89}},
      {"last unit below surrogates", u"\uD7FF", false, {0xED, 0x9F, 0xBF}},
      {"first unit above surrogates", u"\uE000\uFFFF", false, {0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF}},
      {"surrogate pair", u"\xD83D\xDE00", false, {0xF0, 0x9F, 0x98, 0x80}},
      {"highest code point", u"\xDBFF\xDFFF", false, {0xF4, 0x8F, 0xBF, 0xBF}},
      {"lone low", u"\xDC00", false, {0xEF, 0xBF, 0xBD}},
      {"lone high at the end", u"a\xD800", false, {0x61, 0xEF, 0xBF, 0xBD}},
      {"high before a letter consumes one unit", u"\xD800z", false, {0xEF, 0xBF, 0xBD, 0x7A}},
      {"two highs then a low",
       u"\xD800\xD800\xDC00",
       false,
       {0xEF, 0xBF, 0xBD, 0xF0, 0x90, 0x80, 0x80}},
      {"low then high", u"\xDC00\xD800", false, {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},
      {"mark before text", u"\u00E9", true, {0xEF, 0xBB, 0xBF, 0xC3, 0xA9}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeUtf8Text(c.text, c.bom), c.bytes) << c.name;
  }
}

TEST(WriteUtf8TextFile, WritesTheEncodedTextAndRefusesEmbeddedNul) {
  const TempFolder folder;
  const auto path = folder.Path() / "a.txt";
  WriteUtf8TextFile(path, u"选\xD800", true);
  const auto bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes, std::string("\xEF\xBB\xBF\xE9\x80\x89\xEF\xBF\xBD"));

  const std::filesystem::path withNul(std::string("bad\0name", 8));
  EXPECT_THAT([&] { WriteUtf8TextFile(withNul, u"x", false); },
              ::testing::ThrowsMessage<std::invalid_argument>(
                  ::testing::StrEq("Embedded NUL in configuration path")));
}

TEST(WriteUtf8TextFile, UnwritableFolderIsReportedNotTruncated) {
  const TempFolder folder;
  const auto path = folder.Path() / "missing" / "a.txt";
  EXPECT_THAT(
      [&] { WriteUtf8TextFile(path, u"x", false); },
      ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Cannot write configuration")));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tolvane::core::testing
