/*
 * Checks how the bytes of a skin.ini become UTF-16 text, and the CRC-32 used on archives and
 * images. Good input is decoded from four encodings of one text, and bad input is compared by the
 * exact message of the exception.
 */
#include "skins/archive/skin_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "skin_fixture.h"
#include "skins/archive/crc32.h"

namespace tolvane::skin {
namespace {

// An empty string means that the text was decoded. An exception that is no std::runtime_error
// escapes and fails the test.
std::string errorOf(const Bytes& bytes) {
  try {
    decodeText(bytes);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

TEST(DecodeTextTest, ByteOrderMarksDecodeToTheSameText) {
  const std::u16string text = u"[general]\nskin_name=白绒𠀀";
  Bytes utf8 = {0xEF, 0xBB, 0xBF};
  const Bytes plain =
      test::bytesOf("[general]\nskin_name=\xE7\x99\xBD\xE7\xBB\x92\xF0\xA0\x80\x80");
  utf8.insert(utf8.end(), plain.begin(), plain.end());
  Bytes little = {0xFF, 0xFE};
  Bytes big = {0xFE, 0xFF};
  // Goes by UTF-16 units, not characters: the last character, U+20000, is the pair D840 DC00 and
  // becomes 40 D8 00 DC in little-endian order.
  for (char16_t unit : text) {
    little.insert(little.end(),
                  {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)});
    big.insert(big.end(), {static_cast<std::uint8_t>(unit >> 8), static_cast<std::uint8_t>(unit)});
  }
  for (const Bytes& bytes : {plain, utf8, little, big}) {
    EXPECT_EQ(decodeText(bytes), text);
  }
  EXPECT_EQ(decodeText({}), u"");
}

TEST(DecodeTextTest, RefusesBadText) {
  // The UTF-8 messages tell apart a bad first byte, a bad or absent continuation byte, and a
  // well-formed sequence with a forbidden value: ED A0 80 gives the surrogate D800, E0 80 80 is an
  // overlong zero, and F4 90 80 80 gives 110000, one past the last code point.
  const struct {
    Bytes bytes;
    const char* error;
  } cases[] = {
      {{0xC0, 0x80}, "Invalid UTF-8; use UTF-8 or UTF-16 skin.ini"},
      {{0x80}, "Invalid UTF-8; use UTF-8 or UTF-16 skin.ini"},
      {{0xF5, 0x80, 0x80, 0x80}, "Invalid UTF-8; use UTF-8 or UTF-16 skin.ini"},
      {{0xED, 0xA0, 0x80}, "Invalid UTF-8 scalar"},
      {{0xE0, 0x80, 0x80}, "Invalid UTF-8 scalar"},
      {{0xF4, 0x90, 0x80, 0x80}, "Invalid UTF-8 scalar"},
      {{0x41, 0xE7, 0x99}, "Truncated UTF-8"},
      {{0xE7, 0x41, 0x41}, "Invalid UTF-8 continuation"},
      {{0xEF, 0xBB}, "Truncated UTF-8"},  // EF BB without BF is decoded from the first byte
      {{0xFF, 0xFE, 0x41}, "Odd UTF-16 length"},
      {{0xFF, 0xFE, 0x00, 0xD8, 0x41, 0x00}, "Invalid UTF-16 surrogate"},
      {{0xFE, 0xFF, 0xDC, 0x00}, "Invalid UTF-16 surrogate"},
      {{0xFF, 0xFE, 0x00, 0xD8}, "Invalid UTF-16 surrogate"},
      {Bytes(0x100001, 0x41), "skin.ini exceeds limit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.bytes), c.error) << c.bytes.size();
  }
  // Exactly 1 MiB is still accepted; the last case above is one byte longer.
  EXPECT_EQ(errorOf(Bytes(0x100000, 0x41)), "");
}

TEST(Crc32Test, MatchesTheZipAndPngCheck) {
  const Bytes check = test::bytesOf("123456789");
  EXPECT_EQ(crc32(check.data(), check.size()), 0xCBF43926u);
  EXPECT_EQ(crc32(nullptr, 0), 0u);
  // A PNG chunk's checksum covers its type and data, so for the empty IEND chunk it covers these
  // four letters alone.
  const Bytes iend = test::bytesOf("IEND");
  EXPECT_EQ(crc32(iend.data(), iend.size()), 0xAE426082u);
}

}  // namespace
}  // namespace tolvane::skin
