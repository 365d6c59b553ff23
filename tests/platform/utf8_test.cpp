// The engines' one UTF-8 codec: encoder, strict and lenient decoders and validity test.

#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text/utf16_code_points.h"

namespace tolvane::platform::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The cases sit where the encoded length changes: U+07FF is the last code point of two bytes and
// U+0800 the first of three. A pair joins into one code point of four bytes: D83D DE00 gives
// 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. A surrogate without its partner becomes U+FFFD, and
// the unit after it is still read for itself.
TEST(EncodeUtf8Text, EncodesEveryLengthAndReplacesLoneSurrogates) {
  struct Case {
    const char* name;
    std::u16string text;
    // Whether EF BB BF goes in front, which holds for empty text too.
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
    EXPECT_EQ(platform::EncodeUtf8Text(c.text, c.bom), c.bytes) << c.name;
  }
}

// CodePointAt sets `length` to the units it took, and the loop steps on by that much, so a
// surrogate pair gives one code point and not two.
std::u32string CodePoints(std::u16string_view text) {
  std::u32string points;
  for (std::size_t i = 0, length = 0; i < text.size(); i += length)
    points.push_back(platform::CodePointAt(text, i, length));
  return points;
}

// The faults show the order of the checks: the lead byte, then the length left, then the
// continuation bytes, then the value. So F0 41 41 is truncated though its second byte is bad too,
// and E0 80 41 has a bad continuation though E0 80 would also begin an overlong form. C1 is
// refused as a lead, since it could only begin an overlong pair.
TEST(DecodeStrictUtf8, AcceptsOnlyWellFormedSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::u16string> text;
    Utf8Fault fault = Utf8Fault::kNone;  // why the first bad sequence is bad
  };
  const Case cases[] = {
      {"empty", "", u""},
      {"ascii and nul", std::string("a\0~", 3), std::u16string(u"a\0~", 3)},
      {"mark is text", "\xEF\xBB\xBFx", u"\uFEFFx"},
      {"two bytes", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
      {"three bytes", "\xE0\xA0\x80\xE6\xB1\x89", u"\u0800\u6C49"},
      {"around surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
      {"four bytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\xD800\xDC00\xDBFF\xDFFF"},
      {"overlong two", "\xC1\xBF", std::nullopt, Utf8Fault::kBadLead},
      {"overlong three", "\xE0\x9F\xBF", std::nullopt, Utf8Fault::kBadScalar},
      {"overlong four", "\xF0\x8F\xBF\xBF", std::nullopt, Utf8Fault::kBadScalar},
      {"encoded surrogate", "\xED\xA0\x80", std::nullopt, Utf8Fault::kBadScalar},
      {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, Utf8Fault::kBadScalar},
      {"lead F5", "\xF5\x80\x80\x80", std::nullopt, Utf8Fault::kBadLead},
      {"stray continuation", "a\x80", std::nullopt, Utf8Fault::kBadLead},
      {"truncated at the end", "a\xE6\xB1", std::nullopt, Utf8Fault::kTruncated},
      {"continuation missing mid-text", "\xE6\x41\x89", std::nullopt, Utf8Fault::kBadContinuation},
      {"lead FF", "\xFF", std::nullopt, Utf8Fault::kBadLead},
      {"continuations before the range", "\xE0\x80\x41", std::nullopt, Utf8Fault::kBadContinuation},
      {"length before continuations", "\xF0\x41\x41", std::nullopt, Utf8Fault::kTruncated},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::DecodeStrictUtf8(c.bytes), c.text) << c.name;
    EXPECT_EQ(platform::DecodeStrictUtf8(std::as_bytes(std::span(c.bytes))), c.text) << c.name;
    // Starts as a real fault, so a decoder that leaves it untouched on success fails the next
    // check but one.
    Utf8Fault fault = Utf8Fault::kBadLead;
    EXPECT_EQ(platform::DecodeStrictUtf8(std::as_bytes(std::span(c.bytes)), fault), c.text);
    EXPECT_EQ(fault, c.fault) << c.name;
    EXPECT_EQ(platform::IsValidUtf8(c.bytes), c.text.has_value()) << c.name;
    const std::optional<std::u32string> points = platform::DecodeStrictUtf8CodePoints(c.bytes);
    EXPECT_EQ(points.has_value(), c.text.has_value()) << c.name;
    if (c.text) {
      // Accepted bytes must come back the same when encoded again, the byte order mark included,
      // as decoding keeps it as text.
      EXPECT_EQ(platform::Utf8String(*c.text), c.bytes) << c.name;
      EXPECT_EQ(points, CodePoints(*c.text)) << c.name;
      // On well-formed input the lenient decoder must not differ from the strict one.
      EXPECT_EQ(platform::DecodeLenientUtf8CodePoints(c.bytes), points) << c.name;
    }
  }
}

// A bad sequence costs one byte: that byte becomes U+FFFD and decoding starts again at the next.
// E6 41 89 thus gives U+FFFD, the letter A and U+FFFD, and the encoded surrogate ED A0 80 gives
// three replacements, not one.
TEST(DecodeLenientUtf8CodePoints, ReplacesEachByteThatBeginsNoSequence) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string points;
  };
  const Case cases[] = {
      {"overlong two", "a\xC1\xBF", U"a\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"stray continuation", "\xE6\xB1\x89\x80\xE6\xB1\x89", U"\u6C49\uFFFD\u6C49"},
      {"truncated at the end", "a\xE6\xB1", U"a\uFFFD\uFFFD"},
      {"continuation missing mid-text", "\xE6\x41\x89", U"\uFFFDA\uFFFD"},
      {"lead FF", "\xFF\xF0\x9F\x98\x80", U"\uFFFD\U0001F600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::DecodeLenientUtf8CodePoints(c.bytes), c.points) << c.name;
    // Makes sure that each case is malformed, so the replacements above come from repair and not
    // from U+FFFD in the input.
    EXPECT_FALSE(platform::DecodeStrictUtf8CodePoints(c.bytes)) << c.name;
  }
}

// 0xD800 is a surrogate and no character by itself, so its bytes are those of U+FFFD; the other
// points cover lengths one to four.
TEST(Utf8CodePoint, EncodesOneCodePointAndReplacesASurrogate) {
  struct Case {
    std::uint32_t point;
    std::string bytes;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0x7FF, "\xDF\xBF"},
      {0x6816, "\xE6\xA0\x96"},
      {0xD800, "\xEF\xBF\xBD"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Utf8CodePoint(c.point), c.bytes) << std::hex << c.point;
  }
}

}  // namespace
}  // namespace tolvane::platform::testing
