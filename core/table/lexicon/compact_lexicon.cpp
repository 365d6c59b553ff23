/*
 * Packs a table of codes and candidates into one byte image and answers lookups by reading that
 * image in place. Build interns the texts, sorts the code numbers and writes the sections, while
 * Load reads a finished image from a file; both end in Validate, which sets the section offsets
 * the readers rely on. Find turns a code into its number, and that number leads through the
 * posting offsets to candidate text ids and on to the text pool. Lexicons may share an image, so
 * ReplaceCandidates copies it first when others hold it.
 */
#include "core/table/lexicon/compact_lexicon.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_map>

#include "core/table/lexicon/shared_tables.h"
#include "core/table/text/regular_file.h"
#include "core/table/text/text_primitives.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::core {
namespace {

// The text pool is read in place as UTF-16 units, which needs a little-endian host.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint8_t kMagic[4] = {'N', 'C', 'L', 'X'};

// The bytes before the text pool. The product leaves out the closing entries of the two offset
// tables, so the constant has to cover them along with the header. In 64 bits, even the largest
// 32-bit counts read from a damaged image cannot overflow the sum.
std::uint64_t RequiredSize(std::uint64_t codes, std::uint64_t candidates, std::uint64_t texts) {
  return CompactLexicon::kEmptyImageSize + 4 * (3 * codes + candidates + texts);
}

// Units of a text after ordinal upper-casing, produced one at a time without allocating.
class FoldedUnits {
 public:
  explicit FoldedUnits(std::u16string_view text) : text_(text) {}

  bool Next(char16_t& unit) {
    // A folded code point above 0xFFFF takes two calls: the first gives the high surrogate and
    // keeps the low one for the next. For 0x10400 these are D801 and DC00.
    if (pendingLow_ != 0) {
      unit = pendingLow_;
      pendingLow_ = 0;
      return true;
    }
    if (position_ >= text_.size())
      return false;
    std::size_t length = 0;
    std::uint32_t codePoint = FoldOrdinalCodePoint(platform::CodePointAt(text_, position_, length));
    position_ += length;
    if (codePoint < 0x10000) {
      unit = static_cast<char16_t>(codePoint);
    } else {
      codePoint -= 0x10000;
      unit = static_cast<char16_t>(0xD800 + (codePoint >> 10));
      pendingLow_ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
    return true;
  }

 private:
  std::u16string_view text_;
  std::size_t position_ = 0;
  char16_t pendingLow_ = 0;  // low surrogates are never 0
};

char16_t UpperAscii(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? unit - 32 : unit;
}

int CompareFolded(std::u16string_view a, std::u16string_view b) {
  FoldedUnits left(a);
  FoldedUnits right(b);
  for (;;) {
    char16_t x = 0;
    char16_t y = 0;
    bool hasX = left.Next(x);
    bool hasY = right.Next(y);
    // When one text runs out first it is a prefix of the other and sorts before it; when both end
    // together they are equal.
    if (!hasX || !hasY)
      return hasX ? 1 : (hasY ? -1 : 0);
    if (x != y)
      return x < y ? -1 : 1;
  }
}

// A code's first eight folded units, packed so that comparing keys orders codes as Compare
// does; codes whose keys are equal (longer codes, or U+0000 against the padding) are compared
// whole. Sorting keys instead of strings keeps the sort within the cache on large tables.
struct CodeSortKey {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::uint32_t number = 0;
};

CodeSortKey MakeCodeSortKey(std::u16string_view code, std::uint32_t number) {
  CodeSortKey key;
  key.number = number;
  FoldedUnits units(code);
  char16_t unit = 0;
  for (int i = 0; i < 8 && units.Next(unit); ++i) {
    std::uint64_t& word = i < 4 ? key.head : key.tail;
    // The first unit goes into the highest bits, so comparing integers compares units from left to
    // right. "ab" gives the head 0x0041004200000000 and the tail 0; the zero padding places "A"
    // before "AB".
    word |= std::uint64_t(unit) << (16 * (3 - i % 4));
  }
  return key;
}

// The code numbers of `rows` in ascending order of their codes under Compare; `unique` tells
// whether every code is strictly above the one before it.
struct SortedCodes {
  std::vector<std::uint32_t> numbers;
  bool unique = true;
};

SortedCodes SortCodes(std::span<const AssembledRow> rows) {
  std::vector<CodeSortKey> keys;
  keys.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    keys.push_back(MakeCodeSortKey(rows[i].code, static_cast<std::uint32_t>(i)));
  // Returns the sign of a three-way comparison, so that the same rule serves both the sort and the
  // search for equal codes.
  auto order = [rows](const CodeSortKey& a, const CodeSortKey& b) {
    if (a.head != b.head)
      return a.head < b.head ? -1 : 1;
    if (a.tail != b.tail)
      return a.tail < b.tail ? -1 : 1;
    return CompactLexicon::Compare(rows[a.number].code, rows[b.number].code);
  };
  auto less = [&order](const CodeSortKey& a, const CodeSortKey& b) { return order(a, b) < 0; };
  if (!std::is_sorted(keys.begin(), keys.end(), less))  // assembled rows often are
    std::sort(keys.begin(), keys.end(), less);
  SortedCodes sorted;
  sorted.numbers.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // After sorting, equal codes are neighbours, so comparing each with the one before finds any
    // duplicate.
    if (i > 0 && order(keys[i - 1], keys[i]) >= 0)
      sorted.unique = false;
    sorted.numbers.push_back(keys[i].number);
  }
  return sorted;
}

// Writes the image section by section into a buffer of its exact size (the host is
// little-endian, so integers and units are copied as they are).
class ImageWriter {
 public:
  explicit ImageWriter(std::size_t size) : image_(size) {}

  void U32(std::uint32_t value) { Bytes(&value, sizeof value); }
  void Magic() { Bytes(kMagic, sizeof kMagic); }
  void U32s(const std::vector<std::uint32_t>& values) {
    Bytes(values.data(), values.size() * sizeof(std::uint32_t));
  }
  void Units(std::u16string_view text) { Bytes(text.data(), text.size() * sizeof(char16_t)); }
  std::vector<std::uint8_t> Take() {
    // A buffer not filled to its end means that the computed size and the written sections
    // disagree, and the offsets inside the image could not be trusted.
    if (at_ != image_.size())
      throw std::logic_error("NCLX image size mismatch");
    return std::move(image_);
  }

 private:
  void Bytes(const void* data, std::size_t count) {
    // An empty vector or view may have a null data pointer, which must not reach memcpy.
    if (count == 0)
      return;
    // at_ never passes the size, so this subtraction cannot wrap, whereas at_ + count could.
    if (count > image_.size() - at_)
      throw std::logic_error("NCLX image size mismatch");
    std::memcpy(image_.data() + at_, data, count);
    at_ += count;
  }

  std::vector<std::uint8_t> image_;
  std::size_t at_ = 0;
};

// Interns texts in order of first appearance; the views point into the rows being built.
// Open addressing over a power-of-two slot array; each slot keeps the upper half of its text's
// hash beside the id, so that probing past other texts rarely reads them. Callers hash ahead
// and prefetch the slot, which hides most of the cache misses of a large table.
class TextInterner {
 public:
  explicit TextInterner(std::size_t expected) {
    std::size_t capacity = 16;
    // Keeps at least half of the slots free at the expected count: 10 texts need 20 slots and get
    // 32. The power of two lets a mask replace the division.
    while (capacity < 2 * expected)
      capacity *= 2;
    slots_.assign(capacity, kEmpty);
    texts_.reserve(expected);
  }

  static std::uint64_t Hash(std::u16string_view text) {
    return std::hash<std::u16string_view>{}(text);
  }

  void Prefetch(std::uint64_t hash) const {
    __builtin_prefetch(slots_.data() + (hash & (slots_.size() - 1)));
  }

  std::uint32_t Intern(std::u16string_view text, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash >> 32;
    std::size_t slot = hash & mask;
    // Probing ends at an empty slot, and there always is one because Grow keeps the table at most
    // half full.
    for (; slots_[slot] != kEmpty; slot = (slot + 1) & mask) {
      const auto id = static_cast<std::uint32_t>(slots_[slot]);
      // The tag only rules texts out; equal tags may still belong to different texts, so the text
      // decides. The comparison is exact, and "ab" and "AB" get separate ids.
      if (slots_[slot] >> 32 == tag && texts_[id] == text)
        return id;
    }
    // Checked before anything is stored, and only for a new text: a repeated one adds nothing to
    // the pool and has already returned above.
    if (texts_.size() >= CompactLexicon::kMaxTexts ||
        poolUnits_ + text.size() > CompactLexicon::kMaxPoolUnits) {
      throw std::runtime_error("NCLX text pool too large");
    }
    auto id = static_cast<std::uint32_t>(texts_.size());
    slots_[slot] = tag << 32 | id;
    texts_.push_back(text);
    poolUnits_ += text.size();
    // Growing moves the slots but not the ids, so the id taken above stays valid.
    if (2 * texts_.size() > slots_.size())
      Grow();
    return id;
  }
  const std::vector<std::u16string_view>& Texts() const { return texts_; }
  std::uint64_t PoolUnits() const { return poolUnits_; }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // ids stay below 2^26

  void Grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, kEmpty);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint64_t entry : old) {
      if (entry == kEmpty)
        continue;
      // A slot holds only the upper half of the hash, while its position comes from the lower
      // bits, so the text is hashed again. The entry itself moves unchanged, and as the texts are
      // distinct, the first free slot will do.
      std::size_t slot = Hash(texts_[static_cast<std::uint32_t>(entry)]) & mask;
      while (slots_[slot] != kEmpty)
        slot = (slot + 1) & mask;
      slots_[slot] = entry;
    }
  }

  std::vector<std::uint64_t> slots_;
  std::vector<std::u16string_view> texts_;
  std::uint64_t poolUnits_ = 0;
};

// Interns the texts of rows in order, a row's code first, then its candidates, each hashed a
// few texts before it is looked up.
class RowTextInterner {
 public:
  // The count of codes and candidates is an upper bound for distinct texts, so the interner has
  // room from the start and does not grow during a build.
  RowTextInterner(std::span<const AssembledRow> rows, std::size_t candidateCount)
      : interner_(rows.size() + candidateCount) {
    hashes_.reserve(rows.size() + candidateCount);
    for (const AssembledRow& row : rows) {
      hashes_.push_back(TextInterner::Hash(row.code));
      for (const std::u16string& candidate : row.candidates)
        hashes_.push_back(TextInterner::Hash(candidate));
    }
  }

  // The next text of the rows, in the order above.
  std::uint32_t Next(std::u16string_view text) {
    if (next_ + kLookAhead < hashes_.size())
      interner_.Prefetch(hashes_[next_ + kLookAhead]);
    // The hash is taken by position, not from the text, so callers must pass the texts in exactly
    // the order the constructor hashed them. A skipped or extra text would pair every later one
    // with a wrong hash and break the search for repeats.
    return interner_.Intern(text, hashes_[next_++]);
  }
  const TextInterner& Interned() const { return interner_; }

 private:
  static constexpr std::size_t kLookAhead = 8;

  TextInterner interner_;
  std::vector<std::uint64_t> hashes_;
  std::size_t next_ = 0;
};

}  // namespace

int CompactLexicon::Compare(std::u16string_view a, std::u16string_view b) {
  // While both texts are ASCII, ordinal upper case is the ASCII upper case; from the first
  // non-ASCII unit on, the rest is compared folded (folding keeps unit positions).
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // The units before i matched after upper-casing, so only the rest can decide the order.
    if (a[i] >= 128 || b[i] >= 128)
      return CompareFolded(a.substr(i), b.substr(i));
    char16_t x = UpperAscii(a[i]);
    char16_t y = UpperAscii(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

CompactLexicon::CompactLexicon(std::vector<std::uint8_t> image)
    : CompactLexicon(std::move(image), CodeOrder::kCheck) {}

// Build passes kTrusted because it has already sorted the codes and refused duplicates; images
// from elsewhere go through kCheck.
CompactLexicon::CompactLexicon(std::vector<std::uint8_t> image, CodeOrder order)
    : image_(std::make_shared<std::vector<std::uint8_t>>(std::move(image))) {
  Validate(order);
}

void CompactLexicon::Validate(CodeOrder order) {
  const std::uint64_t size = image_->size();
  // The lower bound comes first so that the header fields read below lie inside the image.
  if (size < kHeaderSize || size > kMaxImageBytes) {
    throw std::runtime_error("invalid NCLX image size");
  }
  if (std::memcmp(image_->data(), kMagic, 4) != 0 || ReadU32(4) != kVersion) {
    throw std::runtime_error("unsupported NCLX header/version");
  }
  const std::uint64_t codes = ReadU32(8);
  const std::uint64_t candidates = ReadU32(12);
  const std::uint64_t texts = ReadU32(16);
  // An odd size would leave half a UTF-16 unit at the end of the pool. The sections must fit
  // before their offsets are computed and read.
  if (size % 2 != 0 || size < RequiredSize(codes, candidates, texts)) {
    throw std::runtime_error("truncated NCLX sections");
  }
  // These fields must be set before the checks below, since CheckTextId, CodeView and TextView
  // read them.
  codeCount_ = static_cast<std::uint32_t>(codes);
  textCount_ = static_cast<std::uint32_t>(texts);
  codeTableOffset_ = kHeaderSize;
  sortedIndexOffset_ = codeTableOffset_ + 4 * codes;
  postingOffsetsOffset_ = sortedIndexOffset_ + 4 * codes;
  candidateTableOffset_ = postingOffsetsOffset_ + 4 * (codes + 1);
  textOffsetsOffset_ = candidateTableOffset_ + 4 * candidates;
  textPoolOffset_ = textOffsetsOffset_ + 4 * (texts + 1);

  // An offset table must start at 0, never fall, and close exactly at the end of the section it
  // points into. Readers subtract neighbouring entries without a test and depend on this. Equal
  // neighbours are valid: they stand for a code without candidates or an empty text.
  auto checkOffsets = [this](std::uint64_t at, std::uint64_t count, std::uint64_t end) {
    if (ReadU32(at) != 0 || ReadU32(at + 4 * count) != end) {
      throw std::runtime_error("invalid NCLX offset endpoints");
    }
    std::uint32_t previous = 0;
    for (std::uint64_t i = 1; i <= count; ++i) {
      std::uint32_t value = ReadU32(at + 4 * i);
      if (value < previous || value > end)
        throw std::runtime_error("invalid NCLX offset order");
      previous = value;
    }
  };
  checkOffsets(postingOffsetsOffset_, codes, candidates);
  checkOffsets(textOffsetsOffset_, texts, (size - textPoolOffset_) / 2);

  for (std::uint64_t i = 0; i < codes; ++i)
    CheckTextId(ReadU32(codeTableOffset_ + 4 * i));
  for (std::uint64_t i = 0; i < candidates; ++i) {
    CheckTextId(ReadU32(candidateTableOffset_ + 4 * i));
  }
  // The range is checked for both orders, since Find passes these numbers to CodeView.
  for (std::uint64_t i = 0; i < codes; ++i) {
    if (ReadU32(sortedIndexOffset_ + 4 * i) >= codes) {
      throw std::runtime_error("invalid NCLX sorted index");
    }
  }
  // Strictly rising codes also prove that no number occurs twice, so the index names every code
  // once.
  for (std::uint64_t i = 1; order == CodeOrder::kCheck && i < codes; ++i) {
    auto before = CodeView(ReadU32(sortedIndexOffset_ + 4 * (i - 1)));
    auto after = CodeView(ReadU32(sortedIndexOffset_ + 4 * i));
    if (Compare(before, after) >= 0)
      throw std::runtime_error("duplicate/unsorted NCLX code");
  }
}

CompactLexicon CompactLexicon::Build(std::span<const AssembledRow> rows) {
  if (rows.size() > kMaxCodes)
    throw std::runtime_error("too many NCLX codes");
  std::size_t candidateCount = 0;
  for (const AssembledRow& row : rows)
    candidateCount += row.candidates.size();
  RowTextInterner interner(rows, candidateCount);
  std::vector<std::uint32_t> codeTable;
  std::vector<std::uint32_t> postingOffsets;
  std::vector<std::uint32_t> candidateTable;
  codeTable.reserve(rows.size());
  postingOffsets.reserve(rows.size() + 1);
  candidateTable.reserve(std::min(candidateCount, kMaxCandidates));
  // A code's number is its row position, whatever its sort order. Rows "b" with "x", "y" and "a"
  // with "x" give text ids b 0, x 1, y 2, a 3, hence code table 0, 3, posting offsets 0, 2, 3,
  // candidates 1, 2, 1 and sorted index 1, 0.
  for (const AssembledRow& row : rows) {
    codeTable.push_back(interner.Next(row.code));
    postingOffsets.push_back(static_cast<std::uint32_t>(candidateTable.size()));
    if (candidateTable.size() + row.candidates.size() > kMaxCandidates) {
      throw std::runtime_error("too many NCLX candidates");
    }
    for (const std::u16string& candidate : row.candidates) {
      candidateTable.push_back(interner.Next(candidate));
    }
  }
  // The closing entry lets the last code find the end of its list like the others.
  postingOffsets.push_back(static_cast<std::uint32_t>(candidateTable.size()));

  const SortedCodes sorted = SortCodes(rows);

  const auto& texts = interner.Interned().Texts();
  std::uint64_t size = RequiredSize(rows.size(), candidateTable.size(), texts.size()) +
                       2 * interner.Interned().PoolUnits();
  if (size > kMaxImageBytes)
    throw std::runtime_error("NCLX image too large");
  // What validation would find in the image: codes equal under Compare ("ab" and "AB").
  if (!sorted.unique)
    throw std::runtime_error("duplicate/unsorted NCLX code");

  ImageWriter writer(static_cast<std::size_t>(size));
  writer.Magic();
  writer.U32(kVersion);
  writer.U32(static_cast<std::uint32_t>(rows.size()));
  writer.U32(static_cast<std::uint32_t>(candidateTable.size()));
  writer.U32(static_cast<std::uint32_t>(texts.size()));
  writer.U32s(codeTable);
  writer.U32s(sorted.numbers);
  writer.U32s(postingOffsets);
  writer.U32s(candidateTable);
  // Text offsets count UTF-16 units from the start of the pool, not bytes.
  std::uint32_t offset = 0;
  for (std::u16string_view text : texts) {
    writer.U32(offset);
    offset += static_cast<std::uint32_t>(text.size());
  }
  writer.U32(offset);
  // The texts are views into the rows, so the rows must stay unchanged until this copy is done.
  for (std::u16string_view text : texts)
    writer.Units(text);
  return CompactLexicon(writer.Take(), CodeOrder::kTrusted);
}

CompactLexicon CompactLexicon::Load(const std::filesystem::path& path) {
  static constexpr RegularFileErrors kErrors = {"cannot open NCLX file", "cannot read NCLX file",
                                                "NCLX file too large"};
  std::vector<std::byte> bytes = ReadRegularFile(path, kErrors, kMaxImageBytes);
  std::vector<std::uint8_t> image(bytes.size());
  if (!bytes.empty())
    std::memcpy(image.data(), bytes.data(), bytes.size());
  // The one-argument constructor checks the whole image, code order included; an empty file fails
  // there on its size.
  return CompactLexicon(std::move(image));
}

// Halves the sorted index, not the code table, and returns the code's number, which the other
// methods take. Matching ignores case as Compare does, and an empty lexicon gives nullopt.
std::optional<std::uint32_t> CompactLexicon::Find(std::u16string_view code) const {
  std::uint32_t lo = 0;
  std::uint32_t hi = codeCount_;
  while (lo < hi) {
    std::uint32_t mid = lo + (hi - lo) / 2;
    std::uint32_t number = ReadU32(sortedIndexOffset_ + 4 * std::uint64_t(mid));
    int order = Compare(CodeView(number), code);
    if (order == 0)
      return number;
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return std::nullopt;
}

std::u16string CompactLexicon::Code(std::uint32_t code) const {
  return std::u16string(CodeView(code));
}

std::uint32_t CompactLexicon::CandidateCount(std::uint32_t code) const {
  if (code >= codeCount_)
    throw std::out_of_range("code index");
  // The entry after the last code is the closing one, so reading at + 4 stays within the table for
  // every valid code.
  std::uint64_t at = postingOffsetsOffset_ + 4 * std::uint64_t(code);
  return ReadU32(at + 4) - ReadU32(at);
}

std::u16string CompactLexicon::Candidate(std::uint32_t code, std::uint32_t rank) const {
  return std::u16string(CandidateView(code, rank));
}

std::u16string CompactLexicon::Text(std::uint32_t textId) const {
  return std::u16string(TextView(textId));
}

std::u16string_view CompactLexicon::CodeView(std::uint32_t code) const {
  if (code >= codeCount_)
    throw std::out_of_range("code index");
  return TextView(ReadU32(codeTableOffset_ + 4 * std::uint64_t(code)));
}

std::u16string_view CompactLexicon::CandidateView(std::uint32_t code, std::uint32_t rank) const {
  // CandidateCount also refuses a bad code number, so the reads below need no check of their own.
  if (rank >= CandidateCount(code))
    throw std::out_of_range("candidate rank");
  std::uint32_t first = ReadU32(postingOffsetsOffset_ + 4 * std::uint64_t(code));
  return TextView(ReadU32(candidateTableOffset_ + 4 * (std::uint64_t(first) + rank)));
}

// The view points into the image. It must not outlive the last lexicon holding that image, nor be
// kept across ReplaceCandidates, which can shift the pool.
std::u16string_view CompactLexicon::TextView(std::uint32_t textId) const {
  CheckTextId(textId);
  std::uint64_t at = textOffsetsOffset_ + 4 * std::uint64_t(textId);
  std::uint32_t begin = ReadU32(at);
  std::uint32_t end = ReadU32(at + 4);
  const auto* pool = reinterpret_cast<const char16_t*>(image_->data() + textPoolOffset_);
  return std::u16string_view(pool + begin, end - begin);
}

// Reorders or shortens the list of one code. Each new text must already be in that list, because
// only ids are rewritten and no text is added; dropped texts stay in the pool.
void CompactLexicon::ReplaceCandidates(std::uint32_t code, std::span<const std::u16string> texts) {
  const std::uint32_t count = CandidateCount(code);
  if (texts.size() > count)
    throw std::runtime_error("Posting list cannot grow");
  const std::uint64_t postingAt = postingOffsetsOffset_ + 4 * std::uint64_t(code);
  const std::uint64_t listAt = candidateTableOffset_ + 4 * std::uint64_t(ReadU32(postingAt));

  std::unordered_map<std::u16string_view, std::uint32_t> current;
  for (std::uint32_t rank = 0; rank < count; ++rank) {
    std::uint32_t id = ReadU32(listAt + 4 * std::uint64_t(rank));
    current.try_emplace(TextView(id), id);  // the first occurrence of a repeated text wins
  }
  // The ids are all found before the image is touched, so an unknown text throws and leaves the
  // lexicon as it was.
  std::vector<std::uint32_t> ids;
  ids.reserve(texts.size());
  for (const std::u16string& text : texts) {
    auto it = current.find(text);
    if (it == current.end())
      throw std::out_of_range("candidate text");
    ids.push_back(it->second);
  }

  // The copy, if one is made, has the same layout, so postingAt and listAt still hold.
  std::vector<std::uint8_t>& image = OwnImage();
  auto write = [&image](std::uint64_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      image[at + i] = std::uint8_t(value >> (8 * i));
  };
  for (std::size_t i = 0; i < ids.size(); ++i)
    write(listAt + 4 * i, ids[i]);
  const std::uint32_t removed = count - static_cast<std::uint32_t>(ids.size());
  if (removed == 0)
    return;

  // Closes the gap after the kept ids: going from three candidates to one removes 2 ids, or 8
  // bytes.
  auto cut = image.begin() + static_cast<std::ptrdiff_t>(listAt + 4 * ids.size());
  image.erase(cut, cut + 4 * std::ptrdiff_t(removed));
  // Byte 12 of the header holds the total candidate count, which must agree with the shortened
  // table.
  write(12, ReadU32(12) - removed);
  // Lists after this code now start earlier. The code's own start stays, and the loop includes the
  // closing entry at codeCount_.
  for (std::uint64_t n = std::uint64_t(code) + 1; n <= codeCount_; ++n) {
    std::uint64_t at = postingOffsetsOffset_ + 4 * n;
    write(at, ReadU32(at) - removed);
  }
  // Only the sections behind the candidate table moved; the code table, sorted index and posting
  // offsets lie before the cut.
  textOffsetsOffset_ -= 4 * std::uint64_t(removed);
  textPoolOffset_ -= 4 * std::uint64_t(removed);
}

[[noreturn, gnu::cold, gnu::noinline]] static void ThrowTruncatedInteger() {
  throw std::runtime_error("truncated NCLX integer");
}

std::uint32_t CompactLexicon::ReadU32(std::size_t byteOffset) const {
  const std::vector<std::uint8_t>& image = *image_;
  // Testing the offset first keeps the subtraction from wrapping. The value is put together from
  // bytes, so the offset needs no alignment.
  if (byteOffset > image.size() || image.size() - byteOffset < 4)
    ThrowTruncatedInteger();
  const std::uint8_t* p = image.data() + byteOffset;
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::vector<std::uint8_t>& CompactLexicon::OwnImage() {
  // Other lexicons holding this image must keep their contents, so it is copied before a write.
  if (image_.use_count() != 1)
    image_ = std::make_shared<std::vector<std::uint8_t>>(*image_);
  return *image_;
}

void CompactLexicon::Share(const SourceKey& key) {
  // An equal image has the same layout, so the stored section offsets stay valid after the
  // exchange.
  image_ = ShareEqualTable(std::move(image_), key);
}

void CompactLexicon::CheckTextId(std::uint32_t textId) const {
  if (textId >= textCount_)
    throw std::runtime_error("invalid NCLX text id");
}

}  // namespace tolvane::core
