// An NCLX image from outside bytes: either it is refused with one of the image's own errors, or
// every code, candidate and lookup of it works and a rewritten posting list keeps it valid.
// An even first byte takes the rest as a whole image; an odd one damages a valid image instead,
// the rest being pairs of (offset, new byte), so that damage deep inside an image is reached.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/table/lexicon/compact_lexicon.h"
#include "fuzz/fuzz_input.h"

namespace {

using tolvane::core::CompactLexicon;

void Check(bool condition) {
  if (!condition)
    std::abort();
}

void Walk(CompactLexicon& lexicon) {
  for (std::uint32_t code = 0; code < lexicon.CodeCount(); ++code) {
    const std::u16string text = lexicon.Code(code);
    const std::optional<std::uint32_t> found = lexicon.Find(text);
    Check(found && CompactLexicon::Compare(lexicon.Code(*found), text) == 0);
    for (std::uint32_t rank = 0; rank < lexicon.CandidateCount(code); ++rank)
      lexicon.Candidate(code, rank);
  }
  if (lexicon.CodeCount() == 0)
    return;
  // Drop the first candidate of the first code, keep the rest in reverse order.
  std::vector<std::u16string> kept;
  for (std::uint32_t rank = lexicon.CandidateCount(0); rank > 1; --rank)
    kept.push_back(lexicon.Candidate(0, rank - 1));
  lexicon.ReplaceCandidates(0, kept);
  CompactLexicon reread(lexicon.Image());
  Check(reread.CodeCount() == lexicon.CodeCount());
}

std::vector<std::uint8_t> DamagedImage(std::span<const std::uint8_t> edits) {
  static const std::vector<std::uint8_t> valid = [] {
    const std::vector<tolvane::core::AssembledRow> rows = {{u"ab", {u"甲", u"乙", u"甲"}},
                                                           {u"a", {u"ab"}},
                                                           {u"zz", {}},
                                                           {u"é\U00010428", {u"x\u001Ey"}}};
    return CompactLexicon::Build(rows).Image();
  }();
  std::vector<std::uint8_t> image = valid;
  for (std::size_t i = 0; i + 1 < edits.size(); i += 2)
    image[edits[i] % image.size()] = edits[i + 1];
  if (edits.size() % 2 == 1)  // an odd tail cuts the image short
    image.resize(image.size() - std::min<std::size_t>(edits.back(), image.size()));
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  const bool damage = !bytes.empty() && bytes.front() % 2 == 1;
  std::vector<std::uint8_t> image = damage ? DamagedImage(bytes.subspan(1))
                                           : std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  std::optional<CompactLexicon> lexicon;
  try {
    lexicon.emplace(std::move(image));
  } catch (const std::runtime_error& refusal) {
    tolvane::core::fuzz::CheckRefusal(
        refusal,
        {"invalid NCLX image size", "unsupported NCLX header/version", "truncated NCLX sections",
         "invalid NCLX offset endpoints", "invalid NCLX offset order", "invalid NCLX text id",
         "invalid NCLX sorted index", "duplicate/unsorted NCLX code"});
    return 0;
  }
  Walk(*lexicon);
  return 0;
}
