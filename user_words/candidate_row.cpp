/*
 * Reads candidate rows out of a compact lexicon and builds a changed copy of a schema lexicon
 * around one new row. The copy is made first; then either its single posting list is patched, or
 * all rows are listed with the one row swapped, dropped or appended and handed to RebuildRows.
 */
#include "user_words/candidate_row.h"

#include <algorithm>

namespace tolvane::user_words {
namespace {

std::vector<std::u16string> candidatesOf(const core::CompactLexicon& lexicon, std::uint32_t code) {
  std::vector<std::u16string> row;
  const std::uint32_t count = lexicon.CandidateCount(code);
  row.reserve(count);
  for (std::uint32_t rank = 0; rank < count; ++rank) {
    row.push_back(lexicon.Candidate(code, rank));
  }
  return row;
}

// A reordering or a shortening to two or more entries can rewrite the posting list in place.
bool patchesInPlace(const std::vector<std::u16string>& current,
                    const std::vector<std::u16string>& row) {
  // With {a, b, c} stored, {c, a} passes; {a} fails on size, and {a, d} fails because d is not
  // stored under the code.
  return row.size() > 1 && current.size() >= row.size() &&
         std::all_of(row.begin(), row.end(), [&](const std::u16string& entry) {
           return std::find(current.begin(), current.end(), entry) != current.end();
         });
}

}  // namespace

std::vector<std::u16string> TLCandidateRow(const core::CompactLexicon& lexicon,
                                           std::u16string_view code) {
  const std::optional<std::uint32_t> found = lexicon.Find(code);
  return found ? candidatesOf(lexicon, *found) : std::vector<std::u16string>();
}

std::vector<core::AssembledRow> LexiconRows(const core::CompactLexicon& lexicon) {
  std::vector<core::AssembledRow> rows;
  rows.reserve(lexicon.CodeCount());
  for (std::uint32_t index = 0; index < lexicon.CodeCount(); ++index) {
    rows.push_back({lexicon.Code(index), candidatesOf(lexicon, index)});
  }
  return rows;
}

// Changes the copy in place, so call it before the copy is handed out as a shared const lexicon.
void RebuildRows(const std::shared_ptr<core::SchemaLexicon>& copy,
                 const std::vector<core::AssembledRow>& rows) {
  copy->lexicon = core::CompactLexicon::Build(rows);
  core::LexiconMetadata derived = core::BuildLexiconMetadata(rows);
  // The new metadata is built from rows alone, so these two are carried over before the assignment
  // below overwrites them.
  derived.annotations = copy->metadata.annotations;
  derived.splits = copy->metadata.splits;
  copy->metadata = std::move(derived);
}

std::shared_ptr<const core::SchemaLexicon> TLReplaceCandidateRow(
    const std::shared_ptr<const core::SchemaLexicon>& schema, std::u16string_view code,
    const std::vector<std::u16string>& row) {
  const core::CompactLexicon& lexicon = schema->lexicon;
  const std::optional<std::uint32_t> found = lexicon.Find(code);
  if (!found && row.empty()) {
    return schema;
  }
  auto copy = std::make_shared<core::SchemaLexicon>(*schema);
  // The index found in the original also fits the copy, which is still unchanged here.
  if (found && patchesInPlace(candidatesOf(lexicon, *found), row)) {
    copy->lexicon.ReplaceCandidates(*found, row);
    return copy;
  }
  std::vector<core::AssembledRow> rows;
  rows.reserve(lexicon.CodeCount() + 1);
  for (std::uint32_t index = 0; index < lexicon.CodeCount(); ++index) {
    if (found && index == *found) {
      if (!row.empty()) {
        rows.push_back({lexicon.Code(index), row});
      }
    } else {
      rows.push_back({lexicon.Code(index), candidatesOf(lexicon, index)});
    }
  }
  if (!found) {
    // An absent code goes after the stored ones; its row is not empty, since that case returned
    // early.
    rows.push_back({std::u16string(code), row});
  }
  RebuildRows(copy, rows);
  return copy;
}

}  // namespace tolvane::user_words
