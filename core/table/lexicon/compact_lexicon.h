#pragma once

// The code-to-candidates index: one contiguous little-endian "NCLX" image holding a code table,
// a code index sorted under Compare, one posting list per code and a shared UTF-16 text pool.
//
// Image layout (all integers unsigned 32-bit; C codes, P candidates, T texts, U pool units):
//   "NCLX", version 1, C, P, T,
//   code table[C] (text ids), sorted index[C] (code numbers), posting offsets[C + 1],
//   candidate table[P] (text ids), text offsets[T + 1], text pool[U] (UTF-16LE units).
//
// A built lexicon is immutable and may be read from any number of threads at once;
// ReplaceCandidates only runs on a private copy that no other thread can reach yet. Copies share
// one image until one of them replaces candidates (copy on write), so schemas of equal rows and
// a patched copy's unpatched original hold the image once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/table/lexicon/source_digest.h"

namespace tolvane::core {

// One assembled row: a code and its candidate entries in rank order.
struct AssembledRow {
  std::u16string code;
  std::vector<std::u16string> candidates;
};

class CompactLexicon {
 public:
  static constexpr std::uint32_t kVersion = 1;
  static constexpr std::size_t kHeaderSize = 20;
  static constexpr std::size_t kEmptyImageSize = 28;
  static constexpr std::size_t kMaxImageBytes = 268'435'456;
  static constexpr std::size_t kMaxCodes = 22'369'621;
  static constexpr std::size_t kMaxCandidates = 67'108'864;
  static constexpr std::size_t kMaxTexts = 67'108'864;
  static constexpr std::size_t kMaxPoolUnits = 134'217'728;

  // Takes ownership of an image and validates it; throws std::runtime_error with the
  // image's fault ("invalid NCLX image size", "truncated NCLX sections", ...).
  explicit CompactLexicon(std::vector<std::uint8_t> image);

  // Builds an image from rows whose codes are pairwise different under Compare. Code numbers
  // are row positions; equal texts share one id. O(n log n).
  static CompactLexicon Build(std::span<const AssembledRow> rows);

  // Reads and validates a whole image file.
  static CompactLexicon Load(const std::filesystem::path& path);

  // The code order: ASCII case-insensitive ("a" sorts as "A"), otherwise ordinal upper case.
  static int Compare(std::u16string_view a, std::u16string_view b);

  // Code number of `code` (compared as given), by binary search.
  std::optional<std::uint32_t> Find(std::u16string_view code) const;

  std::uint32_t CodeCount() const { return codeCount_; }
  std::uint32_t TextCount() const { return textCount_; }

  // Accessors throw std::out_of_range ("code index", "candidate rank") for a bad index.
  std::u16string Code(std::uint32_t code) const;
  std::uint32_t CandidateCount(std::uint32_t code) const;
  std::u16string Candidate(std::uint32_t code, std::uint32_t rank) const;
  std::u16string Text(std::uint32_t textId) const;

  // Allocation-free views of the same texts; they live as long as the image is unchanged.
  std::u16string_view CodeView(std::uint32_t code) const;
  std::u16string_view CandidateView(std::uint32_t code, std::uint32_t rank) const;
  std::u16string_view TextView(std::uint32_t textId) const;

  // Rewrites one posting list in place with a reordering of a subset of its texts. Throws
  // std::runtime_error "Posting list cannot grow" for more texts than the code has and
  // std::out_of_range for a text it does not have; a failed call changes nothing.
  void ReplaceCandidates(std::uint32_t code, std::span<const std::u16string> texts);

  const std::vector<std::uint8_t>& Image() const { return *image_; }

  // Takes the image of a live lexicon pooled under `key` (what the image was built from) or an
  // equal live image in place of its own, and pools the result under `key` (ShareEqualTable).
  void Share(const SourceKey& key);

 private:
  // Build has already checked the order of the codes it sorted.
  enum class CodeOrder { kCheck, kTrusted };
  CompactLexicon(std::vector<std::uint8_t> image, CodeOrder order);

  std::uint32_t ReadU32(std::size_t byteOffset) const;
  // The image to write to: its own copy once another lexicon or the pool shares it.
  std::vector<std::uint8_t>& OwnImage();
  void CheckTextId(std::uint32_t textId) const;
  void Validate(CodeOrder order);

  std::shared_ptr<std::vector<std::uint8_t>> image_;  // never null
  std::uint32_t codeCount_ = 0;
  std::uint32_t textCount_ = 0;
  std::uint64_t codeTableOffset_ = 0;
  std::uint64_t sortedIndexOffset_ = 0;
  std::uint64_t postingOffsetsOffset_ = 0;
  std::uint64_t candidateTableOffset_ = 0;
  std::uint64_t textOffsetsOffset_ = 0;
  std::uint64_t textPoolOffset_ = 0;
};

}  // namespace tolvane::core
