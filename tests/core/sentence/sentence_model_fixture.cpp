/*
 * Builds small language-model files in memory for the reader tests. PutLittleEndian writes a
 * number at a position and Append writes it at the end; the image writers build on these two.
 * WriteFivegram lays down the header, the vocabulary and orders 2 to 5, and goes back to fill in
 * offsets and totals once they are known, so its steps must stay in this order. WriteNgramImage is
 * a plain run of sections, and HashTransition stands apart as a computed model without a file.
 */
#include "sentence_model_fixture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tolvane::core::testing {

std::filesystem::path WriteFile(const std::filesystem::path& path,
                                std::span<const std::byte> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // flush pushes out buffered bytes and also reports an earlier failed write, so a short file is
  // not returned as good.
  if (!out.flush()) {
    throw std::runtime_error("cannot write a test file");
  }
  return path;
}

// Grows the buffer with zero bytes when the field ends past it and never shrinks it. The lowest
// byte goes first and bits above width are cut off: 0x0102 in two bytes is 02 01. width can be 8
// at most, the size of value.
void PutLittleEndian(std::vector<std::byte>& bytes, std::size_t at, std::uint64_t value,
                     std::size_t width) {
  if (bytes.size() < at + width) {
    bytes.resize(at + width);
  }
  for (std::size_t i = 0; i < width; ++i) {
    bytes[at + i] = static_cast<std::byte>(value >> (8 * i));
  }
}

namespace {

void Append(std::vector<std::byte>& bytes, std::uint64_t value, std::size_t width) {
  PutLittleEndian(bytes, bytes.size(), value, width);
}

// The 256-byte header's fixed fields and the quantisation of each order.
void PutHeader(std::vector<std::byte>& out, const FivegramFile& file) {
  // out must already hold the 256 header bytes, because memcpy does not grow it. The file size,
  // vocabulary range and order records are filled in by later steps.
  std::memcpy(out.data(), "NRSKNM03", 8);
  PutLittleEndian(out, 8, file.version, 4);
  PutLittleEndian(out, 12, 256, 4);
  PutLittleEndian(out, 24, 5, 4);
  PutLittleEndian(out, 28, file.texts.size(), 4);
  PutLittleEndian(out, 32, 256, 4);
  PutLittleEndian(out, 36, file.indexStride, 4);
  PutLittleEndian(out, 56, file.unknownId, 2);
  PutLittleEndian(out, 58, file.startId, 2);
  PutLittleEndian(out, 60, file.endId, 2);
  for (std::size_t n = 0; n < 5; ++n) {
    const FivegramQuantisation& q = file.quantisation[n];
    // Order n + 1 has its 16 bytes at 160 + 16 * n, so the last one starts at 224 and ends at 240.
    PutLittleEndian(out, 160 + 16 * n, static_cast<std::uint32_t>(q.probabilityMinimum), 4);
    PutLittleEndian(out, 164 + 16 * n, q.probabilityStep, 4);
    PutLittleEndian(out, 168 + 16 * n, static_cast<std::uint32_t>(q.backoffMinimum), 4);
    PutLittleEndian(out, 172 + 16 * n, q.backoffStep, 4);
  }
}

void PutVocabulary(std::vector<std::byte>& out, const FivegramFile& file, std::size_t width) {
  PutLittleEndian(out, 40, out.size(), 8);
  for (std::size_t id = 0; id < file.texts.size(); ++id) {
    Append(out, file.texts[id].size(), 2);
    for (char c : file.texts[id]) {
      out.push_back(static_cast<std::byte>(c));
    }
    Append(out, id < file.unigramCodes.size() ? file.unigramCodes[id] : 0, width);
    Append(out, 0, width);
  }
  out.resize(out.size() + file.spareVocabularyBytes);
  PutLittleEndian(out, 48, out.size() - 256, 8);
}

// The groups of one block, each the offset it starts at; the number of their entries.
std::uint64_t PutGroups(std::vector<std::byte>& out,
                        const std::vector<const FivegramGroup*>& members, std::size_t width,
                        std::vector<std::uint64_t>& starts) {
  std::uint64_t entries = 0;
  for (const FivegramGroup* g : members) {
    starts.push_back(out.size());
    for (std::uint16_t id : g->context) {
      Append(out, id, 2);
    }
    Append(out, g->backoffCode, width);
    Append(out, g->entries.size(), 2);
    for (const auto& [id, code] : g->entries) {
      Append(out, id, 2);
      Append(out, code, width);
    }
    entries += g->entries.size();
  }
  return entries;
}

// Every `stride`th group's context and start; the number of index records.
std::uint64_t PutIndex(std::vector<std::byte>& out,
                       const std::vector<const FivegramGroup*>& members, std::size_t stride,
                       const std::vector<std::uint64_t>& starts) {
  std::uint64_t indexCount = 0;
  // stride must be at least 1. With 3 groups and a stride of 2 the index gets 2 records, for
  // groups 0 and 2.
  for (std::size_t i = 0; i < members.size(); i += stride) {
    std::size_t at = out.size();
    // The context takes the first 8 bytes, enough for the four ids of order 5, and unused ones
    // stay zero; the start takes the last 8.
    out.resize(at + 16);
    for (std::size_t c = 0; c < members[i]->context.size(); ++c) {
      PutLittleEndian(out, at + 2 * c, members[i]->context[c], 2);
    }
    PutLittleEndian(out, at + 8, starts[i], 8);
    ++indexCount;
  }
  return indexCount;
}

struct BlockTotals {
  std::uint64_t groups = 0;
  std::uint64_t entries = 0;
};

// One block of an order: its groups, its index and its directory record.
void PutBlock(std::vector<std::byte>& out, const std::vector<FivegramGroup>& groups,
              std::size_t block, std::size_t directory, const FivegramFile& file, std::size_t width,
              BlockTotals& totals) {
  std::vector<const FivegramGroup*> members;
  for (const FivegramGroup& g : groups) {
    // The low byte of the oldest id picks the block, so ids 3 and 259 share block 3. context must
    // not be empty.
    if ((g.context.front() & 0xFF) == block) {
      members.push_back(&g);
    }
  }
  const std::uint64_t dataOffset = out.size();
  std::vector<std::uint64_t> starts;
  const std::uint64_t entries = PutGroups(out, members, width, starts);
  const std::uint64_t indexOffset = out.size();
  const std::uint64_t indexCount = PutIndex(out, members, file.indexStride, starts);
  const std::size_t record = directory + 40 * block;
  PutLittleEndian(out, record, members.empty() ? 0 : dataOffset, 8);
  PutLittleEndian(out, record + 8, indexOffset - dataOffset, 8);
  PutLittleEndian(out, record + 16, members.empty() ? 0 : indexOffset, 8);
  PutLittleEndian(out, record + 24, indexCount, 4);
  PutLittleEndian(out, record + 28, members.size(), 4);
  PutLittleEndian(out, record + 32, entries, 8);
  totals.groups += members.size();
  totals.entries += entries;
}

void PutOrder(std::vector<std::byte>& out, const FivegramFile& file, std::size_t order,
              std::size_t width) {
  // Sorting a copy leaves file as it was. PutBlock keeps this order when it picks its members, so
  // contexts ascend within a block and its index.
  std::vector<FivegramGroup> groups = file.groups[order - 2];
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return a.context < b.context; });
  const std::size_t directory = out.size();
  // 256 records of 40 bytes are reserved ahead of the blocks, so PutBlock can fill each one after
  // its data has been written.
  out.resize(directory + 256 * 40);
  BlockTotals totals;
  for (std::size_t block = 0; block < 256; ++block) {
    PutBlock(out, groups, block, directory, file, width, totals);
  }
  // Three 8-byte fields per order: those of order 5 start at 136 and end at 160, where the
  // quantisation begins.
  const std::size_t header = 64 + 24 * (order - 2);
  PutLittleEndian(out, header, directory, 8);
  PutLittleEndian(out, header + 8, totals.groups, 8);
  PutLittleEndian(out, header + 16, totals.entries, 8);
}

}  // namespace

std::vector<std::byte> WriteFivegram(const FivegramFile& file) {
  const std::size_t width = file.version == 2 ? 1 : 2;
  std::vector<std::byte> out(256);
  PutHeader(out, file);
  PutVocabulary(out, file, width);
  for (std::size_t order = 2; order <= 5; ++order) {
    PutOrder(out, file, order, width);
  }
  PutLittleEndian(out, 16, out.size(), 8);
  return out;
}

FivegramFile SampleFivegram() {
  FivegramFile file;
  file.texts = {"<unk>", "<s>", "</s>", "甲", "乙", "丙"};
  file.unigramCodes = {0, 10, 40, 80, 60, 20};
  // Every order: probabilities from −1.0 by 0.004, back-offs from −0.5 by 0.004; small enough
  // steps that the same model can be stored with two-byte codes as well.
  for (std::size_t n = 0; n < 5; ++n) {
    // Minimums are in units of 1e-7 and steps in units of 1e-9: probability code 200 is −1.0 + 200
    // * 0.004 = −0.2.
    file.quantisation[n] = {-10000000, 4000000U, -5000000, 4000000U};
  }
  // Order 2: after <s>; after 甲 (back-off code 3); after 乙 (code 0: no back-off).
  file.groups[0] = {{{1}, 2, {{3, 200}, {4, 100}}},
                    {{3}, 3, {{2, 150}, {4, 220}}},
                    {{4}, 0, {{5, 200}}},
                    {{5}, 1, {{3, 120}}}};
  // Order 3: after <s> 甲; after 甲 乙.
  file.groups[1] = {{{1, 3}, 4, {{4, 230}}}, {{3, 4}, 5, {{5, 210}}}};
  // Order 4 and 5: <s> 甲 乙 → 丙, <s> 甲 乙 丙 → </s>.
  file.groups[2] = {{{1, 3, 4}, 1, {{5, 240}}}};
  file.groups[3] = {{{1, 3, 4, 5}, 1, {{2, 250}}}};
  return file;
}

std::vector<std::byte> WriteNgramImage(const NgramImage& image) {
  std::vector<std::byte> out;
  for (char c : std::string_view("NRSKNM01")) {
    out.push_back(static_cast<std::byte>(c));
  }
  Append(out, 1, 4);
  // Writes a count, then key and value pairs. The maps yield their keys in ascending order, and
  // sections with 64-bit keys also take a 64-bit count.
  auto section = [&](const auto& records, std::size_t countWidth, std::size_t keyWidth) {
    Append(out, records.size(), countWidth);
    for (const auto& [key, value] : records) {
      Append(out, key, keyWidth);
      // Stores the float's bit pattern: 1.0 is 0x3F800000 and is written as 00 00 80 3F.
      Append(out, std::bit_cast<std::uint32_t>(value), 4);
    }
  };
  section(image.unigrams, 4, 4);
  section(image.bigrams, 8, 8);
  section(image.contextWeights, 4, 4);
  section(image.trigrams, 8, 8);
  section(image.pairWeights, 8, 8);
  return out;
}

double HashTransition(std::u16string_view older, std::u16string_view last,
                      std::u16string_view next) {
  std::uint64_t h = 1469598103934665603ULL;
  for (std::u16string_view part : {older, last, next}) {
    for (const char16_t unit : part)
      h = (h ^ unit) * 1099511628211ULL;
    // The end mark keeps the parts apart, so ab + c and a + bc feed different input to the hash.
    h = (h ^ 0xFFFF) * 1099511628211ULL;
  }
  // h % 5500 is 0 to 5499, so results run from −0.5 down to −5.999.
  return -0.5 - static_cast<double>(h % 5500) / 1000.0;
}

}  // namespace tolvane::core::testing
