/*
 * Turns the bytes of a mapped model file into back-off lookups. Opening decodes the header, the
 * vocabulary and each order's block directory into tables and checks the sparse index, but leaves
 * the groups in the mapping. A query turns text into a 16-bit id, finds the context's group
 * through the index, searches its entries and moves to a shorter context on a miss. What it finds
 * goes into memos of its own, so queries share immutable data alone. A registry under a mutex
 * hands out a live Data again for the same normalised path.
 */
#include "core/sentence/sentence_fivegram_model.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "core/sentence/little_endian.h"
#include "platform/text/utf8.h"

namespace tolvane::core {

namespace {

// The fixed parts fit inside the header: four order records of 24 bytes from 64 end at 160, and
// five quantisation records of 16 bytes from there end at 240.
constexpr std::uint64_t kHeaderSize = 256;
constexpr std::uint64_t kBlocksPerOrder = 256;
constexpr std::uint64_t kBlockRecordSize = 40;
constexpr std::uint64_t kIndexRecordSize = 16;
constexpr std::uint64_t kOrderTableOffset = 64;
constexpr std::uint64_t kOrderRecordSize = 24;
// Natural logarithm of 10. The tables hold base-10 logarithms, and Step converts their sum once.
constexpr double kLn10 = 2.302585092994046;

[[noreturn]] void Invalid() {
  throw std::invalid_argument("Invalid NRSKNM03 fivegram model");
}

void Require(bool condition) {
  if (!condition) {
    Invalid();
  }
}

// True when [offset, offset + length) lies inside a file of `size` bytes, without overflow.
bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  // Testing the offset first keeps the subtraction from wrapping; offset + length could wrap and
  // pass. With size 100, offset 90 allows a length of up to 10.
  return offset <= size && length <= size - offset;
}

// Context ids [oldest … newest] of the k most recent ids of a history.
std::array<std::uint16_t, 4> WantedContext(const SentenceLmHistory& history, int k) {
  // A history runs newest first but the file stores contexts oldest first, so the ids are
  // reversed: with k = 2, {7, 3, …} becomes {3, 7, 0, 0}. Slots from k on stay zero and are not
  // compared.
  std::array<std::uint16_t, 4> wanted{};
  for (int i = 0; i < k; ++i) {
    wanted[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>(history.ids[static_cast<std::size_t>(k - 1 - i)]);
  }
  return wanted;
}

// The i-th 16-bit context id stored at `p`.
std::uint16_t ContextId(const std::byte* p, int i) {
  return LoadU16(p + 2 * static_cast<std::size_t>(i));
}

// Compares the k ids stored at `p` with `wanted`: negative, zero or positive.
int CompareContext(const std::byte* p, const std::array<std::uint16_t, 4>& wanted, int k) {
  // The oldest id weighs most: with k = 2, stored {3, 9} against wanted {3, 12} gives -1. The
  // index must be sorted by this same order, which ReadIndex checks.
  for (int i = 0; i < k; ++i) {
    std::uint16_t id = ContextId(p, i);
    if (id != wanted[static_cast<std::size_t>(i)]) {
      return id < wanted[static_cast<std::size_t>(i)] ? -1 : 1;
    }
  }
  return 0;
}

// Bounds and helpers for the checks at opening. The constructor passes the same object as `data`
// and as `out`, so fields a method reads through either must be filled before it is called.
struct Validator {
  const SentenceFivegramModel::Data& data;
  std::uint64_t size;
  std::uint64_t vocabularySize;

  void ReadVocabulary(std::uint64_t offset, std::uint64_t length,
                      SentenceFivegramModel::Data& out) const;
  void ReadOrder(int n, SentenceFivegramModel::Data& out) const;
  void ReadIndex(int n, std::uint64_t block, std::uint64_t dataOffset, std::uint64_t indexOffset,
                 std::uint64_t indexCount) const;
};

// Ids are implicit: the position of an entry is its id, so unigrams are appended in id order. An
// entry is a 16-bit byte length, the UTF-8 text and two codes of `width` bytes; with width 1 a
// 3-byte text takes 2 + 3 + 2 = 7 bytes.
void Validator::ReadVocabulary(std::uint64_t offset, std::uint64_t length,
                               SentenceFivegramModel::Data& out) const {
  const std::byte* base = data.bytes.data();
  const std::uint64_t end = offset + length;
  const std::uint64_t width = out.width;
  const auto& unigram = out.quantisation[0];
  std::uint64_t at = offset;
  out.unigrams.reserve(vocabularySize);
  for (std::uint64_t id = 0; id < vocabularySize; ++id) {
    // Must come before the next check, whose `end - at - 2` would otherwise wrap near the end.
    Require(end - at >= 2);
    std::uint64_t textLength = LoadU16(base + at);
    Require(textLength != 0 && end - at - 2 >= textLength + 2 * width);
    auto text = platform::DecodeStrictUtf8(data.bytes.subspan(at + 2, textLength));
    Require(text.has_value());
    // emplace reports false for a text already present, so a duplicate token rejects the file.
    Require(out.tokens.emplace(std::move(*text), static_cast<std::uint16_t>(id)).second);
    // The first of the two codes is the probability; the second is stepped over.
    std::uint64_t code = LoadLittleEndian(base + at + 2 + textLength, width);
    out.unigrams.push_back(unigram.probabilityMinimum +
                           static_cast<double>(code) * unigram.probabilityStep);
    at += 2 + textLength + 2 * width;
  }
  // The entries must fill the stated length exactly, with no bytes left over.
  Require(at == end);
}

// Checks one block's sparse index, which FindBlock later trusts without repeating these tests. A
// record holds up to four context ids and, at byte 8, the file offset of the group that opens its
// run.
void Validator::ReadIndex(int n, std::uint64_t block, std::uint64_t dataOffset,
                          std::uint64_t indexOffset, std::uint64_t indexCount) const {
  const std::byte* base = data.bytes.data();
  const int k = n - 1;
  std::uint64_t previousOffset = 0;
  for (std::uint64_t r = 0; r < indexCount; ++r) {
    const std::byte* record = base + indexOffset + kIndexRecordSize * r;
    std::uint64_t start = LoadU64(record + 8);
    // The first run begins with the data and starts rise strictly, so each run is non-empty and no
    // group lies before the first one.
    Require(r == 0 ? start == dataOffset : start > previousOffset);
    Require(start >= dataOffset && start < indexOffset);
    // Leaves room for the k ids at `start` that the loop below reads from the group itself.
    Require(indexOffset - start >= 2 * static_cast<std::uint64_t>(k));
    for (int i = 0; i < k; ++i) {
      Require(ContextId(record, i) < vocabularySize);
      Require(ContextId(record, i) == ContextId(base + start, i));
    }
    // Blocks are chosen by the low byte of the oldest id, so a record in another block could never
    // be found.
    Require((LoadU16(record) & 0xFF) == block);
    if (r > 0) {
      const std::byte* before = record - kIndexRecordSize;
      // Set by the first differing id. Equal neighbours leave it false and are rejected too,
      // because the binary search needs strictly ascending contexts.
      bool rises = false;
      for (int i = 0; i < k; ++i) {
        std::uint16_t a = ContextId(before, i);
        std::uint16_t b = ContextId(record, i);
        if (a != b) {
          rises = a < b;
          break;
        }
      }
      Require(rises);
    }
    previousOffset = start;
  }
}

// Checks the 256 blocks of order n and fills their descriptors. Groups are not walked here, so
// opening costs time by index size rather than by group count.
void Validator::ReadOrder(int n, SentenceFivegramModel::Data& out) const {
  const std::byte* base = data.bytes.data();
  const std::byte* record =
      base + kOrderTableOffset + kOrderRecordSize * static_cast<std::uint64_t>(n - 2);
  std::uint64_t directory = LoadU64(record);
  std::uint64_t groupTotal = LoadU64(record + 8);
  std::uint64_t entryTotal = LoadU64(record + 16);
  Require(Fits(directory, kBlocksPerOrder * kBlockRecordSize, size));
  std::uint64_t groupSum = 0;
  std::uint64_t entrySum = 0;
  for (std::uint64_t b = 0; b < kBlocksPerOrder; ++b) {
    const std::byte* block = base + directory + kBlockRecordSize * b;
    std::uint64_t dataOffset = LoadU64(block);
    std::uint64_t dataLength = LoadU64(block + 8);
    std::uint64_t indexOffset = LoadU64(block + 16);
    // Read as signed, so a count of 2^31 or more turns negative and is rejected below.
    auto indexCount = static_cast<std::int32_t>(LoadU32(block + 24));
    std::uint64_t groups = LoadU32(block + 28);
    std::uint64_t entries = LoadU64(block + 32);
    Require(Fits(dataOffset, dataLength, size));
    // The index starts where the data ends. The sum cannot wrap, as the line above has bounded it
    // by the file size.
    Require(indexOffset <= size && indexOffset == dataOffset + dataLength);
    Require(indexCount >= 0);
    auto count = static_cast<std::uint64_t>(indexCount);
    // Dividing the space left avoids a product that has to be checked for overflow.
    Require(count <= (size - indexOffset) / kIndexRecordSize);
    // One record per started run of indexStride groups, rounded up: 10 groups at stride 4 need (10
    // + 3) / 4 = 3 records.
    Require(count == (groups + out.indexStride - 1) / out.indexStride);
    Require(groups != 0 || (dataLength == 0 && entries == 0));
    // An unsigned sum that wraps comes out smaller than before, which this catches.
    Require(groupSum + groups >= groupSum && entrySum + entries >= entrySum);
    groupSum += groups;
    entrySum += entries;
    ReadIndex(n, b, dataOffset, indexOffset, count);
    // indexOffset appears twice because it is also the end of the data, which bounds the last run
    // in FindBlock.
    out.blocks[static_cast<std::size_t>(n - 2)][b] = {indexOffset, indexOffset,
                                                      static_cast<std::uint32_t>(count)};
  }
  Require(groupSum == groupTotal && entrySum == entryTotal);
}

}  // namespace

// `mapping` is declared before `bytes` and so is built first; the span views its memory and must
// not outlive it.
SentenceFivegramModel::Data::Data(const std::filesystem::path& path)
    : mapping(path, kModelSizeLimit), bytes(mapping.Bytes()) {
  const std::uint64_t size = bytes.size();
  Require(size >= kHeaderSize);
  const std::byte* base = bytes.data();
  Require(std::string_view(reinterpret_cast<const char*>(base), 8) == "NRSKNM03");
  version = LoadU32(base + 8);
  Require(version == 1 || version == 2);
  // Bytes per quantised code: two in version 1, one in version 2. The step scale changes with it.
  width = version == 2 ? 1 : 2;
  const double scale = version == 2 ? 1e9 : 1e12;
  Require(LoadU32(base + 12) == kHeaderSize && LoadU64(base + 16) == size);
  Require(LoadU32(base + 24) == 5 && LoadU32(base + 32) == kBlocksPerOrder);
  std::uint64_t vocabularySize = LoadU32(base + 28);
  indexStride = LoadU32(base + 36);
  // At most 65536 entries, so that ids 0 to 65535 fit in 16 bits.
  Require(vocabularySize >= 1 && vocabularySize <= 65536);
  Require(indexStride >= 1 && indexStride <= 65536);
  unknownId = LoadU16(base + 56);
  startId = LoadU16(base + 58);
  endId = LoadU16(base + 60);
  Require(unknownId < vocabularySize && startId < vocabularySize && endId < vocabularySize);
  for (std::size_t n = 0; n < 5; ++n) {
    const std::byte* q = base + 160 + 16 * n;
    // Minima are signed in units of 1e-7 and steps unsigned in units of 1 / scale. In version 2 a
    // minimum of -50000000 is -5.0 and a step of 20000000 is 0.02, so code 100 means -5.0 + 2.0 =
    // -3.0.
    quantisation[n] = {static_cast<std::int32_t>(LoadU32(q)) / 1e7, LoadU32(q + 4) / scale,
                       static_cast<std::int32_t>(LoadU32(q + 8)) / 1e7, LoadU32(q + 12) / scale};
  }
  std::uint64_t vocabularyOffset = LoadU64(base + 40);
  std::uint64_t vocabularyLength = LoadU64(base + 48);
  Require(Fits(vocabularyOffset, vocabularyLength, size));
  Validator validator{*this, size, vocabularySize};
  // Needs width and quantisation[0], so it has to follow the loop above.
  validator.ReadVocabulary(vocabularyOffset, vocabularyLength, *this);
  auto hasId = [&](std::u16string_view text, std::uint16_t id) {
    auto found = tokens.find(text);
    return found != tokens.end() && found->second == id;
  };
  Require(hasId(u"<s>", startId) && hasId(u"</s>", endId) && hasId(u"<unk>", unknownId));
  // One slot for every char16_t value, so Token can index it without a bounds check. Slots are 32
  // bits wide because -1 has to differ from id 65535.
  unitTokens.assign(std::size_t{1} << 16, kNoUnitToken);
  for (const auto& [text, id] : tokens) {
    if (text.size() == 1) {
      unitTokens[text[0]] = id;
    }
  }
  for (int n = 2; n <= 5; ++n) {
    validator.ReadOrder(n, *this);
  }
}

std::uint64_t SentenceFivegramModel::Data::Code(std::uint64_t offset) const {
  return LoadLittleEndian(bytes.data() + offset, width);
}

std::optional<std::uint16_t> SentenceFivegramModel::Data::Token(std::u16string_view text) const {
  if (text.size() == 1) {
    // The two control units are answered from the header's ids before the table, so a vocabulary
    // entry with the same text is not reached through here.
    if (text[0] == u'\u0003') {
      return endId;
    }
    if (text[0] == u'\u0002') {
      return startId;
    }
    const std::int32_t id = unitTokens[text[0]];
    if (id == kNoUnitToken) {
      return std::nullopt;
    }
    return static_cast<std::uint16_t>(id);
  }
  // Longer texts, including a single character written as a surrogate pair, go through the hash
  // map; an empty text is never in it.
  auto found = tokens.find(text);
  if (found == tokens.end()) {
    return std::nullopt;
  }
  return found->second;
}

SentenceFivegramModel::Data::Block SentenceFivegramModel::Data::FindBlock(
    const SentenceLmHistory& history, int k) const {
  if (k < 1 || k > 4) {
    throw std::invalid_argument("Invalid fivegram history count");
  }
  const auto wanted = WantedContext(history, k);
  // Order k + 1 sits at index k - 1, and the oldest id picks the block, as ReadIndex demanded.
  const BlockDescriptor& block = blocks[static_cast<std::size_t>(k - 1)][wanted[0] & 0xFF];
  if (block.indexCount == 0) {
    return {};
  }
  const std::byte* base = bytes.data();
  // The last index record whose context is not greater than the wanted one.
  std::uint64_t low = 0;
  std::uint64_t high = block.indexCount;
  // Ends with `low` at the first record greater than the wanted context. For k = 1 with records
  // 517 and 1029, a wanted 773 gives low = 1, so the scan starts in the run of 517.
  while (low < high) {
    std::uint64_t mid = low + (high - low) / 2;
    if (CompareContext(base + block.indexOffset + kIndexRecordSize * mid, wanted, k) <= 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // The wanted context sorts before the first group of the block, so it is absent.
  if (low == 0) {
    return {};
  }
  const std::uint64_t record = block.indexOffset + kIndexRecordSize * (low - 1);
  std::uint64_t at = LoadU64(base + record + 8);
  const std::uint64_t runEnd =
      low < block.indexCount ? LoadU64(base + record + kIndexRecordSize + 8) : block.dataEnd;
  // Context ids, back-off code and 16-bit entry count. With k = 2 and width 1 that is 4 + 1 + 2 =
  // 7 bytes, and three entries of 3 bytes make a group of 16.
  const std::uint64_t headSize = 2 * static_cast<std::uint64_t>(k) + width + 2;
  for (std::uint64_t group = 0; at < runEnd; ++group) {
    // Sizes inside a run were not checked at opening, so each group is tested before its count is
    // read. A run of more than indexStride groups is a format fault.
    Require(group < indexStride && runEnd - at >= headSize);
    std::uint64_t count = LoadU16(base + at + headSize - 2);
    std::uint64_t groupSize = headSize + count * (2 + width);
    Require(runEnd - at >= groupSize);
    int order = CompareContext(base + at, wanted, k);
    if (order == 0) {
      std::uint64_t code = Code(at + 2 * static_cast<std::uint64_t>(k));
      // The weight belongs to the context, a k-gram, so it uses order k's quantisation; the
      // entries of the group use order k + 1's.
      const Quantisation& q = quantisation[static_cast<std::size_t>(k - 1)];
      double backoff =
          code == 0 ? 0.0 : q.backoffMinimum + static_cast<double>(code - 1) * q.backoffStep;
      // Code 0 stands for no weight, a factor of 1; real codes start at 1, which is the minimum
      // itself.
      return {at + headSize, static_cast<std::int32_t>(count), backoff};
    }
    // Groups are taken in ascending order, so one past the wanted context ends the search.
    if (order > 0) {
      return {};
    }
    at += groupSize;
  }
  return {};
}

// Binary search over entries in ascending id order, each an id followed by its code. An absent
// context has count 0, so it returns false and leaves `out` as it was.
bool SentenceFivegramModel::Data::FindProbability(const Block& block, std::uint16_t token,
                                                  int order, double& out) const {
  const std::uint64_t entrySize = 2 + width;
  std::uint64_t low = 0;
  std::uint64_t high = block.count > 0 ? static_cast<std::uint64_t>(block.count) : 0;
  const std::byte* base = bytes.data();
  while (low < high) {
    std::uint64_t mid = low + (high - low) / 2;
    std::uint16_t id = LoadU16(base + block.entries + entrySize * mid);
    if (id == token) {
      const Quantisation& q = quantisation[static_cast<std::size_t>(order - 1)];
      out = q.probabilityMinimum +
            static_cast<double>(Code(block.entries + entrySize * mid + 2)) * q.probabilityStep;
      return true;
    }
    if (id < token) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return false;
}

// Returns a copy, since a later Insert may empty the memo under a pointer. Absent contexts are
// remembered as well, which spares repeated searches for them.
SentenceFivegramModel::Data::Block SentenceFivegramModel::Query::Cache::Context(
    const Data& data, SentenceLmHistory history, int k) {
  SentenceFivegramMemoKey key{{}, k, 0};
  // Just the k newest ids enter the key, so longer histories that agree on them share an entry.
  // The bound of 4 protects the array until FindBlock rejects a larger k.
  for (int i = 0; i < k && i < 4; ++i) {
    key.ids[static_cast<std::size_t>(i)] = history.ids[static_cast<std::size_t>(i)];
  }
  if (const Data::Block* found = contexts_.Find(key)) {
    return *found;
  }
  Data::Block block = data.FindBlock(history, k);
  contexts_.Insert(key, block);
  return block;
}

std::optional<double> SentenceFivegramModel::Query::Cache::Probability(
    const SentenceLmHistory& history, std::uint16_t token) const {
  if (const double* found = probabilities_.Find({history.ids, history.count, token})) {
    return *found;
  }
  return std::nullopt;
}

// Insert expects a key that is not present, so call this only after Probability has missed for the
// same history and token.
void SentenceFivegramModel::Query::Cache::StoreProbability(const SentenceLmHistory& history,
                                                           std::uint16_t token, double value) {
  probabilities_.Insert({history.ids, history.count, token}, value);
}

SentenceFivegramModel::Query::Query(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

SentenceLmHistory SentenceFivegramModel::Query::BeginHistory() const {
  return {{data_->startId, 0, 0, 0}, 1};
}

// If a lookup throws, the history has not been advanced and no probability has been stored.
double SentenceFivegramModel::Query::Step(SentenceLmHistory& history, std::u16string_view token) {
  if (history.count < 1 || history.count > 4) {
    throw std::invalid_argument("Invalid fivegram history count");
  }
  const std::uint16_t t = data_->Token(token).value_or(data_->unknownId);
  double result = 0;
  if (auto memo = cache_.Probability(history, t)) {
    result = *memo;
  } else {
    double sum = 0;
    double p = 0;
    int k = history.count;
    // Tries the longest context first and adds the back-off of each one that lacks the token. With
    // two ids, a miss weighted -0.3 and then a bigram of -1.2 give -1.5 × 2.302585 ≈ -3.454. An
    // absent context adds 0.
    for (; k > 0; --k) {
      Data::Block block = cache_.Context(*data_, history, k);
      if (data_->FindProbability(block, t, k + 1, p)) {
        break;
      }
      sum += block.backoff;
    }
    // Reached zero without a break, so no context had the token; every id has a unigram.
    if (k == 0) {
      p = data_->Unigram(t);
    }
    result = (sum + p) * kLn10;
    cache_.StoreProbability(history, t, result);
  }
  // The new id goes in front and the oldest drops out: {7, 3, 9, 4} with 5 becomes {5, 7, 3, 9}.
  // The list is built before the assignment, so no id is overwritten early.
  history.ids = {t, history.ids[0], history.ids[1], history.ids[2]};
  history.count = std::min(history.count + 1, 4);
  return result;
}

bool SentenceFivegramModel::Query::HasObservedBigram(std::u16string_view first,
                                                     std::u16string_view second) {
  auto a = data_->Token(first);
  auto b = data_->Token(second);
  // Unlike Step, an unknown text is not replaced by the unknown token; the pair simply counts as
  // unobserved.
  if (!a || !b) {
    return false;
  }
  const std::uint32_t pair = static_cast<std::uint32_t>(*a) << 16 | *b;
  // The shift by 18 keeps the top 14 bits of the 32-bit product, one value for each of the 16384
  // slots.
  BigramSlot& slot = bigrams_[(pair * 0x9E3779B1u) >> 18 & (kBigramSlots - 1)];
  // An empty slot also holds pair 0, which is the real pair of ids 0 and 0, so `observed` must be
  // tested too.
  if (slot.observed >= 0 && slot.pair == pair)
    return slot.observed == 1;
  SentenceLmHistory history{{*a, 0, 0, 0}, 1};
  Data::Block block = cache_.Context(*data_, history, 1);
  double ignored = 0;
  const bool observed = block.count > 0 && data_->FindProbability(block, *b, 2, ignored);
  // Replaces whatever pair held the slot; a collision costs a new lookup, not a wrong answer.
  slot = {pair, static_cast<std::int8_t>(observed ? 1 : 0)};
  return observed;
}

SentenceFivegramModel::SentenceFivegramModel(const std::filesystem::path& path) {
  // Never destroyed: a sentence worker may still open a model while the process exits.
  static auto* const registryMutex = new std::mutex;
  // Weak pointers let the Data go once its last model and query are gone; the entry then stays
  // behind expired.
  static auto* const registryMap = new std::map<std::filesystem::path, std::weak_ptr<const Data>>;
  auto& registry = *registryMap;
  // Normalising is purely textual: "a/../b" and "b" meet, but two links to one file get separate
  // Data.
  std::filesystem::path key = std::filesystem::absolute(path).lexically_normal();
  // Held while the file is read, so two threads opening one path build a single Data; opens of
  // other paths wait as well.
  std::lock_guard lock(*registryMutex);
  if (auto found = registry.find(key); found != registry.end()) {
    data_ = found->second.lock();
  }
  if (!data_) {
    // If this throws, the registry is unchanged and a later open tries again.
    data_ = std::make_shared<const Data>(path);
    registry[key] = data_;
  }
}

}  // namespace tolvane::core
