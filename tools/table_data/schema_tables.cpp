/*
 * Derives row lists and annotation text from one table's rows; each function makes its own pass
 * and returns a new container. GroupByCode has to run before TraditionalFirstRows, which notices a
 * new code only by comparing a row with the one before it. Codes are compared after NormalizeCode,
 * and also after FoldOrdinalCode where case must not matter. The one-character tests look at the
 * commit text, except in TraditionalFirstRows, which takes the whole row text.
 */
#include "tools/table_data/schema_tables.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "core/table/text/text_primitives.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::tools {

namespace {

// The code point of a one-code-point text, or none.
std::optional<char32_t> SingleCodePoint(std::u16string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  // Receives the number of UTF-16 units the first code point takes: a surrogate pair passes with 2
  // == 2, two BMP characters fail with 1 != 2.
  std::size_t length = 0;
  std::uint32_t codePoint = platform::CodePointAt(text, 0, length);
  if (length != text.size()) {
    return std::nullopt;
  }
  return static_cast<char32_t>(codePoint);
}

std::u16string Utf16(char32_t codePoint) {
  std::u16string text;
  platform::AppendCodePoint(text, codePoint);
  return text;
}

bool IsOneCharacter(std::u16string_view text) {
  return core::TextElementCount(text) == 1;
}

}  // namespace

std::vector<core::LexiconRow> GroupByCode(std::span<const core::LexiconRow> rows) {
  std::unordered_map<std::u16string, std::size_t> groupOf;
  std::vector<std::size_t> group(rows.size());
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::u16string key = core::FoldOrdinalCode(core::NormalizeCode(rows[i].code));
    // Such a row never enters `order`, so it is dropped and its unset group number is never read.
    if (key.empty()) {
      continue;
    }
    // The size is taken before the insertion, so a new key gets the next free number and a known
    // key keeps its own: b, a, b become 0, 1, 0.
    group[i] = groupOf.emplace(std::move(key), groupOf.size()).first->second;
    order.push_back(i);
  }
  // The group number outranks the weight: b/5, a/9, b/7 come out as b/7, b/5, a/9. The sort must
  // be stable, because equal weights have to stay in input order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (group[a] != group[b]) {
      return group[a] < group[b];
    }
    return rows[a].weight > rows[b].weight;
  });
  std::vector<core::LexiconRow> grouped;
  grouped.reserve(order.size());
  for (std::size_t i : order) {
    grouped.push_back(rows[i]);
  }
  return grouped;
}

std::vector<core::LexiconRow> SingleCharacterRows(std::span<const core::LexiconRow> rows) {
  std::vector<core::LexiconRow> singles;
  for (const core::LexiconRow& row : rows) {
    if (IsOneCharacter(core::CandidateCommitText(row.text))) {
      singles.push_back(row);
    }
  }
  return singles;
}

std::vector<core::LexiconRow> TraditionalFirstRows(
    std::span<const core::LexiconRow> grouped,
    const std::unordered_map<char32_t, std::vector<char32_t>>& traditional) {
  std::vector<core::LexiconRow> out;
  std::u16string currentCode;
  std::unordered_set<std::u16string> listed;  // texts already under currentCode
  auto add = [&](const std::u16string& code, std::u16string text, std::int32_t weight) {
    // The set takes a copy, so the text can still be moved into the row. The first occurrence
    // wins; in grouped input that is the one with the highest weight.
    if (listed.insert(text).second) {
      out.push_back({code, std::move(text), weight});
    }
  };
  for (const core::LexiconRow& row : grouped) {
    std::u16string code = core::FoldOrdinalCode(core::NormalizeCode(row.code));
    // A code that came back after another one would start with an empty set and could repeat its
    // texts, hence the need for grouped input.
    if (code != currentCode) {
      currentCode = std::move(code);
      listed.clear();
    }
    std::optional<char32_t> character = SingleCodePoint(row.text);
    // The end iterator stands both for a longer text and for a character without forms; either way
    // only the row itself is added.
    auto forms = character ? traditional.find(*character) : traditional.end();
    if (forms != traditional.end()) {
      for (char32_t form : forms->second) {
        add(row.code, Utf16(form), row.weight);
      }
    }
    // With forms {Y, Z}, a row X yields Y, Z, X. A later row Y under the same code is then dropped
    // here, though its own forms are still tried.
    add(row.code, row.text, row.weight);
  }
  return out;
}

std::vector<core::LexiconRow> ConstructionRows(std::span<const core::LexiconRow> rows) {
  std::unordered_map<std::u16string, std::size_t> best;  // character -> index into rows
  std::vector<std::u16string> characters;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::u16string code = core::NormalizeCode(rows[i].code);
    std::u16string character(core::CandidateCommitText(rows[i].text));
    // The length test comes first, so front() is never called on an empty code.
    if (code.size() < 2 || code.front() == u'z' || !IsOneCharacter(character)) {
      continue;
    }
    // The key is copied into the map, which leaves `character` intact for the list that records
    // first appearance; the map itself has no usable order.
    auto [found, inserted] = best.emplace(character, i);
    if (inserted) {
      characters.push_back(std::move(character));
      continue;
    }
    const core::LexiconRow& kept = rows[found->second];
    std::size_t keptLength = core::NormalizeCode(kept.code).size();
    // Length beats weight, and the strict comparisons keep the earlier row on a full tie. For
    // ab/9, abc/1, abd/4 the choice moves from ab to abc to abd.
    if (code.size() > keptLength || (code.size() == keptLength && rows[i].weight > kept.weight)) {
      found->second = i;
    }
  }
  std::vector<core::LexiconRow> out;
  out.reserve(characters.size());
  for (const std::u16string& character : characters) {
    out.push_back({core::NormalizeCode(rows[best[character]].code), character, 0});
  }
  return out;
}

std::u16string FormatAnnotations(std::u16string_view header, std::span<const core::LexiconRow> rows,
                                 const std::unordered_map<char32_t, std::u16string>& readings) {
  std::u16string text(header);
  std::unordered_set<char32_t> written;
  for (const core::LexiconRow& row : rows) {
    // Narrower than IsOneCharacter: a cluster of several code points is skipped, since readings
    // are keyed by a single code point.
    std::optional<char32_t> character = SingleCodePoint(core::CandidateCommitText(row.text));
    if (!character || written.count(*character) != 0) {
      continue;
    }
    auto found = readings.find(*character);
    if (found == readings.end() || found->second.empty()) {
      continue;
    }
    written.insert(*character);
    text += Utf16(*character) + u'\t' + found->second + u'\n';
  }
  return text;
}

}  // namespace tolvane::tools
