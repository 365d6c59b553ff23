/*
 * Builds a quantised five-gram model as one byte buffer and puts it on disk in a single step.
 * Value ranges are measured over the whole model first, because each 16-bit code depends on them.
 * The header and token table come next, then for orders 2 to 5 a directory followed by its blocks.
 * Offsets and totals are patched into reserved places once known, so the buffer position is the
 * file position throughout.
 */
#include "tools/fivegram_trainer/fivegram_file_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace tolvane::tools {

namespace {

// Largest code that fits the two bytes given to each value.
constexpr double kLevels = 65535;
constexpr double kMinimumScale = 1e7;
constexpr double kStepScale = 1e12;  // version 1

// Writes the low `width` bytes of `value`, lowest first, and grows the buffer with zeros if
// needed. 256 in four bytes becomes 00 01 00 00. Higher bytes are dropped silently, so the caller
// must choose a width that fits.
void Put(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, std::size_t width) {
  if (out.size() < at + width) {
    out.resize(at + width);
  }
  for (std::size_t i = 0; i < width; ++i) {
    out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void Append(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width) {
  Put(out, out.size(), value, width);
}

// A linear quantiser over [low, high] as the file stores it: minimum in units of 10⁻⁷, step in
// units of 10⁻¹², codes from `firstCode`.
struct Quantiser {
  std::int32_t storedMinimum = 0;
  std::uint32_t storedStep = 1;
  std::uint64_t firstCode = 0;

  static Quantiser Over(double low, double high, std::uint64_t firstCode) {
    Quantiser q;
    q.firstCode = firstCode;
    // True for a Range that got no values, whose low is +infinity and high -infinity; the defaults
    // then keep the step above zero.
    if (!(low <= high)) {
      return q;
    }
    // The minimum rounds down and the step rounds up, so the codes still span low to high after
    // rounding. For -2 to 0 from code 0, the minimum is stored as -20000000 and the step, 2 /
    // 65535, as 30518044; 0 then gets code 65535.
    q.storedMinimum = static_cast<std::int32_t>(std::floor(low * kMinimumScale));
    double minimum = q.storedMinimum / kMinimumScale;
    double step = (high - minimum) / (kLevels - static_cast<double>(firstCode));
    // When low equals high the step can come out as 0; the lower bound of 1 keeps Code from
    // dividing by zero.
    q.storedStep = static_cast<std::uint32_t>(
        std::clamp(std::ceil(step * kStepScale), 1.0,
                   static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    return q;
  }

  std::uint64_t Code(double value) const {
    // Works from the stored integers, not the measured range, so codes match the scale that goes
    // into the file. The clamp keeps them between firstCode and 65535.
    double minimum = storedMinimum / kMinimumScale;
    double step = storedStep / kStepScale;
    double code = std::round((value - minimum) / step);
    return firstCode + static_cast<std::uint64_t>(std::clamp(code, 0.0, kLevels - firstCode));
  }
};

struct Range {
  // Starts inverted, so the first value added sets both ends.
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
};

// Order-n probabilities, and back-offs of contexts of n ids (stored in order-(n+1) groups).
struct Quantisers {
  std::array<Quantiser, 5> probability;
  std::array<Quantiser, 5> backoff;
};

Quantisers ChooseQuantisers(const BackoffModel& model) {
  Quantisers q;
  Range unigrams;
  for (double u : model.unigrams) {
    unigrams.Add(u);
  }
  q.probability[0] = Quantiser::Over(unigrams.low, unigrams.high, 0);
  for (std::size_t n = 2; n <= 5; ++n) {
    Range p;
    Range b;
    for (const BackoffGroup& group : model.groups[n - 2]) {
      b.Add(group.backoff);
      for (const auto& entry : group.entries) {
        p.Add(entry.second);
      }
    }
    // An order-n group has a context of n - 1 ids, so its back-off belongs at index n - 2, beside
    // the probabilities at n - 1. Back-off codes start at 1, which leaves 0 unused by them.
    q.probability[n - 1] = Quantiser::Over(p.low, p.high, 0);
    q.backoff[n - 2] = Quantiser::Over(b.low, b.high, 1);
  }
  // No group has a context of five ids, so this slot gets a fixed scale: minimum 0, step 1.
  q.backoff[4] = Quantiser::Over(0, 0, 1);
  return q;
}

// The 256-byte header, then the token table.
std::vector<std::uint8_t> HeaderAndTokens(const std::vector<std::string>& texts,
                                          const BackoffModel& model, const Quantisers& q) {
  std::vector<std::uint8_t> out(256, 0);
  std::memcpy(out.data(), "NRSKNM03", 8);
  Put(out, 8, 1, 4);
  Put(out, 12, 256, 4);
  Put(out, 24, 5, 4);
  Put(out, 28, texts.size(), 4);
  Put(out, 32, 256, 4);
  Put(out, 36, kIndexStride, 4);
  Put(out, 56, kUnknownToken, 2);
  Put(out, 58, kStartToken, 2);
  Put(out, 60, kEndToken, 2);
  for (std::size_t n = 0; n < 5; ++n) {
    Put(out, 160 + 16 * n, static_cast<std::uint32_t>(q.probability[n].storedMinimum), 4);
    Put(out, 164 + 16 * n, q.probability[n].storedStep, 4);
    Put(out, 168 + 16 * n, static_cast<std::uint32_t>(q.backoff[n].storedMinimum), 4);
    Put(out, 172 + 16 * n, q.backoff[n].storedStep, 4);
  }
  Put(out, 40, out.size(), 8);
  // A record is 6 bytes plus the text, and its id is just its position. The text length must fit
  // two bytes, and model.unigrams needs an entry for each text.
  for (std::size_t id = 0; id < texts.size(); ++id) {
    Append(out, texts[id].size(), 2);
    out.insert(out.end(), texts[id].begin(), texts[id].end());
    Append(out, q.probability[0].Code(model.unigrams[id]), 2);
    Append(out, 0, 2);
  }
  Put(out, 48, out.size() - 256, 8);
  return out;
}

// Appends one block of order-n groups sharing the low byte of their first id, then its index;
// fills the block's 40-byte directory record at `record` and returns its number of entries.
std::uint64_t AppendBlock(std::vector<std::uint8_t>& out, std::size_t n,
                          const std::vector<const BackoffGroup*>& block, const Quantisers& q,
                          std::size_t record) {
  const std::size_t contextSize = n - 1;
  const std::uint64_t dataOffset = out.size();
  std::vector<std::uint64_t> starts;
  std::uint64_t entries = 0;
  for (const BackoffGroup* group : block) {
    starts.push_back(out.size());
    for (std::size_t i = 0; i < contextSize; ++i) {
      Append(out, group->context[i], 2);
    }
    Append(out, q.backoff[contextSize - 1].Code(group->backoff), 2);
    Append(out, group->entries.size(), 2);
    for (const auto& [id, logProbability] : group->entries) {
      Append(out, id, 2);
      Append(out, q.probability[n - 1].Code(logProbability), 2);
    }
    entries += group->entries.size();
  }
  const std::uint64_t indexOffset = out.size();
  std::uint64_t indexCount = 0;
  // Indexes the first group and then each kIndexStride-th one, in the order given; nothing here
  // sorts groups. A record has 8 bytes for the context, enough for the four ids of order 5,
  // zero-filled for shorter ones, then the group's offset in the file.
  for (std::size_t i = 0; i < block.size(); i += kIndexStride) {
    const std::size_t at = out.size();
    out.resize(at + 16, 0);
    for (std::size_t c = 0; c < contextSize; ++c) {
      Put(out, at + 2 * c, block[i]->context[c], 2);
    }
    Put(out, at + 8, starts[i], 8);
    ++indexCount;
  }
  const bool empty = block.empty();
  // The record lies in the directory reserved by AppendOrder. It is addressed by offset because
  // appending may move the buffer. An empty block gets zeros throughout.
  Put(out, record, empty ? 0 : dataOffset, 8);
  Put(out, record + 8, indexOffset - dataOffset, 8);
  Put(out, record + 16, empty ? 0 : indexOffset, 8);
  Put(out, record + 24, indexCount, 4);
  Put(out, record + 28, block.size(), 4);
  Put(out, record + 32, entries, 8);
  return entries;
}

// Appends the order-n directory and its blocks, and records them in the header.
void AppendOrder(std::vector<std::uint8_t>& out, std::size_t n,
                 const std::vector<BackoffGroup>& groups, const Quantisers& q) {
  const std::size_t directory = out.size();
  // Reserves 10240 bytes before any block is appended, so the directory stays in one piece ahead
  // of its data.
  out.resize(directory + 256 * 40);
  std::array<std::vector<const BackoffGroup*>, 256> blocks;
  for (const BackoffGroup& group : groups) {
    // A first id of 0x0123 goes to block 0x23. Groups keep their relative order, and the pointers
    // need `groups` to stay unchanged until the blocks are written.
    blocks[group.context[0] & 0xFF].push_back(&group);
  }
  std::uint64_t entryTotal = 0;
  for (std::size_t b = 0; b < 256; ++b) {
    entryTotal += AppendBlock(out, n, blocks[b], q, directory + 40 * b);
  }
  // Gives 64, 88, 112 and 136 for orders 2 to 5; the last ends at 160, where the quantiser fields
  // begin.
  const std::size_t header = 64 + 24 * (n - 2);
  Put(out, header, directory, 8);
  Put(out, header + 8, groups.size(), 8);
  Put(out, header + 16, entryTotal, 8);
}

void WriteThroughTemporary(const std::filesystem::path& path,
                           const std::vector<std::uint8_t>& out) {
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Flushing brings out write errors before the rename, so a failure leaves any earlier file at
    // `path` as it was. The enclosing scope closes the stream first.
    if (!file.flush()) {
      throw std::runtime_error("Cannot write the five-gram model");
    }
  }
  std::filesystem::rename(temporary, path);
}

}  // namespace

void WriteFivegramFile(const std::filesystem::path& path, const std::vector<std::string>& texts,
                       const BackoffModel& model) {
  const Quantisers q = ChooseQuantisers(model);
  std::vector<std::uint8_t> out = HeaderAndTokens(texts, model, q);
  for (std::size_t n = 2; n <= 5; ++n) {
    AppendOrder(out, n, model.groups[n - 2], q);
  }
  // The total size is known only after the last order is appended.
  Put(out, 16, out.size(), 8);
  WriteThroughTemporary(path, out);
}

}  // namespace tolvane::tools
