#include "core/table/lexicon/word_code_construction.h"

#include <array>
#include <unordered_map>

#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// Deleted from a word, in this order, before its characters are looked at.
constexpr auto kRemovedStrings = std::to_array<std::u16string_view>(
    {u"\n", u"\r", u"\t", u" ", u"=",  u"，", u"-",  u"。", u"·", u"【", u"、", u"】", u"；",
     u"）", u"！", u"@",  u"#", u"￥", u"%",  u"……", u"&",  u"*", u"（", u"+",  u"《", u"——",
     u"》", u"~",  u"{",  u"|", u"}",  u"？", u"：", u",",  u".", u"`",  u"[",  u"\\", u"]",
     u"/",  u";",  u"'",  u")", u"!",  u"$",  u"^",  u"<",  u"_", u">",  u"?",  u"\""});
static_assert(kRemovedStrings.size() == 51);

// One left-to-right pass, like a plain replace with the empty string.
void RemoveAll(std::u16string& text, std::u16string_view piece) {
  std::size_t found = text.find(piece);
  if (found == std::u16string::npos) {
    return;
  }
  std::u16string kept;
  kept.reserve(text.size());
  std::size_t from = 0;
  for (; found != std::u16string::npos; found = text.find(piece, from)) {
    kept.append(text, from, found - from);
    from = found + piece.size();
  }
  kept.append(text, from);
  text = std::move(kept);
}

bool IsSingleCluster(std::u16string_view text) {
  return TextElementCount(text) == 1;
}

// Preference among table codes for one character: codes starting with a letter other than
// "o" and "z" rank highest, then "z", then "o", then anything else.
int CodeClass(std::u16string_view code) {
  const char16_t first = code.front();
  if (!IsLetterUnit(first)) {
    return 0;
  }
  if (first == u'o') {
    return 1;
  }
  return first == u'z' ? 2 : 3;
}

bool PreferOffered(std::u16string_view offered, std::u16string_view kept) {
  const int offeredClass = CodeClass(offered);
  const int keptClass = CodeClass(kept);
  if (offeredClass != keptClass) {
    return offeredClass > keptClass;
  }
  return offered < kept;  // unit by unit, the prefix first
}

std::u16string Head(std::u16string_view code, std::size_t units) {
  return std::u16string(code.substr(0, units));
}

std::u16string CombineCodes(const std::vector<std::u16string>& codes) {
  switch (codes.size()) {
    case 0:
      return {};
    case 1:
      return codes[0];
    case 2:
      if (codes[0].size() < 2 || codes[1].size() < 2) {
        return {};
      }
      return Head(codes[0], 2) + Head(codes[1], 2);
    case 3:
      if (codes[2].size() < 2) {
        return {};
      }
      return Head(codes[0], 1) + Head(codes[1], 1) + Head(codes[2], 2);
    default:
      return Head(codes[0], 1) + Head(codes[1], 1) + Head(codes[2], 1) + Head(codes.back(), 1);
  }
}

}  // namespace

ConstructCodeMap BuildConstructCodeMap(std::span<const LexiconRow> constructionRows,
                                       std::span<const AssembledRow> assembledRows) {
  std::unordered_map<std::u16string, std::u16string> map;
  for (const LexiconRow& row : constructionRows) {
    std::u16string code = NormalizeCode(row.code);
    const std::u16string_view character = CandidateCommitText(row.text);
    if (!code.empty() && IsSingleCluster(character)) {
      map.try_emplace(std::u16string(character), std::move(code));
    }
  }
  std::unordered_map<std::u16string, std::u16string> fromTables;
  for (const AssembledRow& row : assembledRows) {
    const std::u16string code = NormalizeCode(row.code);
    if (code.size() < 2) {
      continue;
    }
    for (const std::u16string& candidate : row.candidates) {
      const std::u16string_view commit = CandidateCommitText(candidate);
      if (!IsSingleCluster(commit)) {
        continue;
      }
      std::u16string character(commit);
      if (map.contains(character)) {
        continue;
      }
      auto [kept, inserted] = fromTables.try_emplace(std::move(character), code);
      if (!inserted && PreferOffered(code, kept->second)) {
        kept->second = code;
      }
    }
  }
  map.merge(fromTables);  // entries already present stay
  return ConstructCodeMap(map);
}

std::u16string ConstructWordCode(std::u16string_view word, const ConstructCodeMap& map) {
  std::u16string text(word);
  for (std::u16string_view piece : kRemovedStrings) {
    RemoveAll(text, piece);
  }
  const std::vector<std::uint64_t> starts = TextElementStarts(text);
  std::vector<std::u16string> codes;
  std::u16string cluster;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    cluster.assign(text, starts[i], end - starts[i]);
    if (const auto found = map.Find(cluster); found && !found->empty()) {
      codes.emplace_back(*found);
    } else if (cluster.size() == 1 && cluster[0] < 0x80 &&
               ((cluster[0] >= u'A' && cluster[0] <= u'Z') ||
                (cluster[0] >= u'a' && cluster[0] <= u'z'))) {
      const auto lower = static_cast<char16_t>(cluster[0] | 0x20);
      codes.push_back(std::u16string(2, lower));
    }
  }
  return CombineCodes(codes);
}

void AppendInferredRows(std::span<const LexiconRow> rows, const ConstructCodeMap& map,
                        std::vector<LexiconRow>& out) {
  for (const LexiconRow& row : rows) {
    if (row.text.empty()) {
      continue;
    }
    std::u16string code = NormalizeCode(ConstructWordCode(CandidateCommitText(row.text), map));
    if (!code.empty()) {
      out.push_back(LexiconRow{std::move(code), row.text, row.weight});
    }
  }
}

}  // namespace tolvane::core
