#include "core/table/lexicon/source_digest.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tolvane::core {
namespace {

// The reference key 00 01 ... 0f.
constexpr std::uint64_t kK0 = 0x0706050403020100;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908;

std::vector<std::byte> CountingBytes(std::size_t count) {
  std::vector<std::byte> bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes.push_back(std::byte(i));
  }
  return bytes;
}

SourceDigest Reference() {
  return SourceDigest(kK0, kK1);
}

// The published SipHash-2-4 128-bit vectors: messages 00, 00 01, ... under the reference key;
// the output's bytes are `low` then `high`, each little-endian.
TEST(SourceDigestTest, MatchesTheReferenceVectors) {
  struct Case {
    std::size_t length = 0;
    SourceKey expected;
  };
  const Case cases[] = {
      {0, {0x930255c71472f66d, 0xe6a825ba047f81a3}},
      {1, {0x45fc229b11597634, 0x44af996bd8c187da}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Reference().Add(CountingBytes(c.length)).Key(), c.expected) << c.length;
  }
}

// Input split anywhere gives one digest, and a key taken midway leaves the digest going on.
TEST(SourceDigestTest, PiecesDigestAsTheWhole) {
  const std::vector<std::byte> bytes = CountingBytes(1500);
  const SourceKey whole = Reference().Add(bytes).Key();
  for (const std::size_t cut : {1u, 7u, 8u, 9u, 511u, 512u, 513u, 1499u}) {
    SourceDigest pieces = Reference();
    pieces.Add(std::span(bytes).first(cut));
    EXPECT_NE(pieces.Key(), whole) << cut;
    EXPECT_EQ(pieces.Add(std::span(bytes).subspan(cut)).Key(), whole) << cut;
  }
}

// Texts and numbers are framed bytes: a length (15 bits a unit, the high bit for more), then
// the units, little-endian, wherever the input stands.
TEST(SourceDigestTest, TextsAndNumbersAreTheirFramedBytes) {
  const std::u16string longText(40000, u'\u7532');
  std::vector<std::byte> longBytes = {std::byte(0x40), std::byte(0x9C), std::byte(0x01),
                                      std::byte(0x00)};  // 40000 = 0x1C40 | 0x8000, then 1
  for (char16_t unit : longText) {
    longBytes.push_back(std::byte(unit & 0xFF));
    longBytes.push_back(std::byte(unit >> 8));
  }
  struct Case {
    const char* label;
    std::function<void(SourceDigest&)> framed;
    std::vector<std::byte> bytes;
  };
  const Case cases[] = {
      {"short text",
       [](SourceDigest& d) { d.Add(u"甲a"); },
       {std::byte(2), std::byte(0), std::byte(0x32), std::byte(0x75), std::byte('a'),
        std::byte(0)}},
      {"after an odd byte",
       [](SourceDigest& d) { d.Add(std::vector<std::byte>{std::byte(9)}).Add(u"ab"); },
       {std::byte(9), std::byte(2), std::byte(0), std::byte('a'), std::byte(0), std::byte('b'),
        std::byte(0)}},
      {"number",
       [](SourceDigest& d) { d.Add(std::uint64_t{0x8001}); },
       {std::byte(0x01), std::byte(0x80), std::byte(0x01), std::byte(0x00)}},
      {"long text", [&](SourceDigest& d) { d.Add(longText); }, longBytes},
  };
  for (const Case& c : cases) {
    SourceDigest framed = Reference();
    c.framed(framed);
    EXPECT_EQ(framed.Key(), Reference().Add(c.bytes).Key()) << c.label;
  }
  EXPECT_NE(Reference().Add(u"ab").Add(u"c").Key(), Reference().Add(u"a").Add(u"bc").Key());
}

// Digests under the process's key are stable within the process and depend on the key.
TEST(SourceDigestTest, ProcessKeyIsOneAndNotTheReference) {
  EXPECT_EQ(SourceDigest().Add(u"甲").Key(), SourceDigest().Add(u"甲").Key());
  EXPECT_NE(SourceDigest().Add(u"甲").Key(), Reference().Add(u"甲").Key());
}

}  // namespace
}  // namespace tolvane::core
