/*
 * Checks the text helpers behind learning: strict UTF-8 decoding, escaping and its inverse, the
 * test for learnable text, code-point counting, context trimming and id making. Decoding and
 * unescaping throw on bad input, while the counting and fitness helpers answer with a plain value.
 * learningId counts up for the life of the process, and its test expects to receive number 1, so
 * nothing else in the same program may take an id before it.
 */
#include "core/learning/learning_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tolvane::core {
namespace {

TEST(LearningUtf16, AcceptsExactlyTheWellFormedSequences) {
  struct Case {
    std::string bytes;
    bool valid;
    std::u16string text;
  };
  const Case cases[] = {
      {"", true, u""},
      {"\xEF\xBB\xBF", true, u"\uFEFF"},  // a byte-order mark is ordinary text here
      {"a\xC3\xA9", true, u"a\u00E9"},
      {"\xE6\xA0\x96", true, u"栖"},
      {"\xF0\x9F\x98\x80", true, u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
      {"\xC0\x80", false, u""},          // overlong NUL
      {"\xE0\x80\xAF", false, u""},      // overlong slash
      {"\xED\xA0\x80", false, u""},      // encoded surrogate
      {"\xF4\x90\x80\x80", false, u""},  // above U+10FFFF
      {"\xE6\xA0", false, u""},          // cut off
      {"\x80", false, u""},              // lone continuation byte
      {"ab\xFF", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    if (c.valid) {
      EXPECT_EQ(learningUtf16(c.bytes), c.text);
    } else {
      // The inner try checks the message and rethrows, so that the outer macro can check the type.
      EXPECT_THROW(
          {
            try {
              learningUtf16(c.bytes);
            } catch (const std::invalid_argument& error) {
              EXPECT_STREQ(error.what(), "Invalid learning UTF-8");
              throw;
            }
          },
          std::invalid_argument);
    }
  }
}

TEST(EditableField, EscapesAndRoundTrips) {
  struct Case {
    std::u16string text;
    std::string written;
  };
  // Doubling the backslash keeps a typed backslash and n apart from a newline. Controls below
  // U+0020 without a short form get four lower-case hex digits, U+007F is copied, and an unpaired
  // surrogate is escaped because UTF-8 cannot carry it.
  const Case cases[] = {
      {u"\\n", "\\\\n"},
      {u"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {u"\u0001", "\\u0001"},
      {u"\u001F\u007F", "\\u001f\x7F"},
      {std::u16string(1, char16_t{0xD800}), "\\ud800"},
      {std::u16string(1, char16_t{0xDC00}) + u"x", "\\udc00x"},
      {u"\U00020000", "\xF0\xA0\x80\x80"},  // a complete pair is copied
      {u"栖桐", "栖桐"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(editableField(c.text), c.written);
    EXPECT_EQ(editableValue(c.written), c.text);
  }
}

TEST(EditableValue, RejectsBadEscapes) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"\\s", "Unknown text escape"},         {"ab\\", "Incomplete text escape"},
      {"\\u12", "Incomplete Unicode escape"}, {"\\u1G34", "Invalid Unicode escape"},
      {"\\uG", "Invalid Unicode escape"},  // the first bad position decides
      {"\\u", "Incomplete Unicode escape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      editableValue(c.text);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  EXPECT_EQ(editableValue("\\u00E9\\u00e9"), u"\u00E9\u00E9");
  // Bad bytes raise invalid_argument, which is not a runtime_error, so a caller that catches the
  // escape errors alone lets it through.
  EXPECT_THROW(editableValue("\xC0\x80"), std::invalid_argument);
}

TEST(LearningStaticText, AcceptsOnlyPlainShortText) {
  const std::u16string sixteen(16, u'汉');
  struct Case {
    std::u16string text;
    bool fit;
  };
  // The length limit is 16 code points. The refused range U+E000 to U+F8FF is tested at both ends,
  // with U+F900 just past it.
  const Case cases[] = {
      {u"", false},
      {sixteen, true},
      {sixteen + u"汉", false},
      {u"a\tb", false},
      {u"{", false},
      {u"}", false},
      {u"\u007F", false},
      {u"\uE000", false},
      {u"\uF8FF", false},
      {u"\uF900", true},
      {u"a\U00020000", true},
      {std::u16string(1, char16_t{0xD800}), false},
      {u"\U00020000" + std::u16string(15, u'x'), true},  // 16 code points, 17 units
  };
  for (const Case& c : cases) {
    EXPECT_EQ(learningStaticText(c.text), c.fit) << c.text.size();
  }
}

TEST(LearningCharacters, CountsCodePoints) {
  EXPECT_EQ(learningCharacters(u""), 0u);
  EXPECT_EQ(learningCharacters(u"ab\U00020000"), 3u);
  // Malformed text also counts as 0, so a result of 0 does not prove that the text is empty.
  EXPECT_EQ(learningCharacters(u"a" + std::u16string(1, char16_t{0xDC00})), 0u);
}

TEST(LearningContext, KeepsTheLastTwoCodePoints) {
  struct Case {
    std::u16string text;
    std::u16string context;
  };
  // A surrogate pair counts as one character and is not split: the last case keeps three UTF-16
  // units.
  const Case cases[] = {
      {u"", u""},
      {u"a", u"a"},
      {u"abc", u"bc"},
      {u"ab\U00020000", u"b\U00020000"},
      {u"\U00020000\U00020001", u"\U00020000\U00020001"},
      {u"a\U00020000b", u"\U00020000b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(learningContext(c.text), c.context);
  }
}

TEST(LearningId, SharesOneNonceAndCountsUp) {
  std::vector<std::string> ids(64);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread fills its own 16 slots, thread 3 those from 48 to 63, in a vector sized
    // beforehand, so the writes need no lock. The joins come before the first read.
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < 16; ++i)
        ids[static_cast<std::size_t>(t * 16 + i)] = learningId();
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  const std::regex form("([0-9a-f]+)-([1-9][0-9]*)");
  std::set<std::string> nonces;
  // The set holds numbers because 9 would sort after 64 as text.
  std::set<long> numbers;
  for (const std::string& id : ids) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(id, match, form)) << id;
    EXPECT_LE(id.size(), 53u);
    nonces.insert(match[1]);
    numbers.insert(std::stol(match[2]));
  }
  EXPECT_EQ(nonces.size(), 1u);
  EXPECT_EQ(numbers.size(), 64u);
  EXPECT_EQ(*numbers.begin(), 1);  // this program's first id
  EXPECT_EQ(*numbers.rbegin(), 64);
}

}  // namespace
}  // namespace tolvane::core
