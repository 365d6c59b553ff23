/*
 * Turns phrase lines into scored entries, then into a trie with fallback links that is walked one
 * grapheme cluster at a time. Consume fills the entry list. Build adds each positively scored
 * phrase to the trie as a path from state 0 and runs LinkFailures last, since Advance relies on
 * finished links and on scores already merged along them. States are indices into one node vector,
 * so they stay meaningful when it is copied or reallocated.
 */
#include "core/table/lexicon/sentence_supplement.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::int64_t kDefaultWeight = 1000;
constexpr std::int64_t kMaxWeight = 1'000'000'000;
constexpr double kMaxScore = 16;
constexpr std::int32_t kMaxStates = std::numeric_limits<std::int32_t>::max();

bool IsFieldSeparator(char16_t unit) {
  return unit == u'\t' || unit == u' ';
}
bool IsAsciiBlank(char16_t unit) {
  return unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
}

// Up to three fields split at runs of TAB and space; the count tells whether there were more.
std::size_t SplitFields(std::u16string_view text, std::u16string_view (&fields)[3]) {
  std::size_t count = 0;
  std::size_t at = 0;
  // Stopping at three fields is enough, because the caller only has to tell "more than two" apart:
  // "a b c d" also returns 3.
  while (at < text.size() && count < 3) {
    while (at < text.size() && IsFieldSeparator(text[at])) {
      ++at;
    }
    std::size_t end = at;
    while (end < text.size() && !IsFieldSeparator(text[end])) {
      ++end;
    }
    if (end > at) {
      fields[count++] = text.substr(at, end - at);
    }
    at = end;
  }
  return count;
}

// A positive decimal weight: blanks, an optional "+", digits, blanks, then only U+0000.
bool ParseWeight(std::u16string_view field, std::int64_t& weight) {
  std::size_t at = 0;
  while (at < field.size() && IsAsciiBlank(field[at])) {
    ++at;
  }
  if (at < field.size() && field[at] == u'+') {
    ++at;
  }
  const std::size_t digitsStart = at;
  std::int64_t value = 0;
  for (; at < field.size() && field[at] >= u'0' && field[at] <= u'9'; ++at) {
    const int digit = field[at] - u'0';
    // Tests before multiplying, so the signed value cannot overflow: after 922337203685477580 a
    // digit 7 still fits and an 8 is refused. Such a line is dropped, whereas a weight that fits
    // but exceeds kMaxWeight is clamped by Consume.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
      return false;
    }
    value = value * 10 + digit;
  }
  if (at == digitsStart || value == 0) {
    return false;
  }
  while (at < field.size() && IsAsciiBlank(field[at])) {
    ++at;
  }
  for (; at < field.size(); ++at) {
    if (field[at] != u'\0') {
      return false;
    }
  }
  weight = value;
  return true;
}

// Weight 1000 gives 9. Weights up to 11 fall to 0, which keeps the phrase out of the automaton,
// and from 33,116 up the score stays at 16.
double WeightScore(std::int64_t weight) {
  const double score = 2 * std::log(static_cast<double>(weight) / kDefaultWeight) + 9;
  return std::clamp(score, 0.0, kMaxScore);
}

}  // namespace

void SentenceSupplementParser::Consume(std::u16string_view line) {
  // This string must outlive the parsing below: text, the fields and the phrase are all views into
  // it.
  const std::u16string stripped = StripInlineComment(line);
  const std::u16string_view text = TrimText(stripped);
  if (text.empty()) {
    return;
  }
  std::u16string_view fields[3];
  const std::size_t count = SplitFields(text, fields);
  if (count == 0 || count > 2) {
    return;
  }
  const std::u16string_view phrase = TrimText(fields[0]);
  if (phrase.empty()) {
    return;
  }
  std::int64_t weight = kDefaultWeight;
  // A phrase cannot contain a space: "a b" is read as phrase "a" with weight "b" and skipped.
  if (count == 2 && !ParseWeight(fields[1], weight)) {
    return;
  }
  weight = std::clamp<std::int64_t>(weight, 1, kMaxWeight);
  SentenceSupplementEntry entry{std::u16string(phrase), weight, WeightScore(weight)};
  // The map copies the text as its key, so the entry can still be moved from afterwards. The
  // stored index stays right as long as entries are only appended or replaced in place.
  const auto [position, inserted] = positions.try_emplace(entry.text, entries.size());
  if (inserted) {
    entries.push_back(std::move(entry));
  } else {
    entries[position->second] = std::move(entry);
  }
}

std::vector<SentenceSupplementEntry> LoadSentenceSupplements(const std::filesystem::path& folder) {
  std::error_code error;
  // With the error_code overload, a folder that cannot be examined counts as missing instead of
  // throwing.
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    return {};
  }
  const std::filesystem::path file = folder / u8"补充语料.txt";
  if (!std::filesystem::is_regular_file(file, error)) {
    return {};
  }
  SentenceSupplementParser parser;
  ReadLexiconLines(
      file, [&parser](std::u16string_view line) { parser.Consume(line); }, TextBomPolicy::Standard);
  // A member of a local is not moved implicitly; without std::move the whole vector would be
  // copied.
  return std::move(parser.entries);
}

SentenceSupplementMatcher SentenceSupplementMatcher::Build(
    std::span<const SentenceSupplementEntry> entries) {
  SentenceSupplementMatcher matcher;
  std::vector<Node>& nodes = matcher.nodes_;
  // State 0 is the root; it is also the value of "no fallback", so it has to exist before any
  // phrase is added.
  nodes.emplace_back();
  for (const SentenceSupplementEntry& entry : entries) {
    if (entry.text.empty()) {
      continue;
    }
    // Recorded before the score test, so that IsPhrase also knows phrases that get no state.
    matcher.phrases_.insert(entry.text);
    if (!(entry.score > 0)) {
      continue;
    }
    const std::vector<std::uint64_t> starts = TextElementStarts(entry.text);
    std::int32_t state = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : entry.text.size();
      const std::u16string_view cluster =
          std::u16string_view(entry.text).substr(starts[i], end - starts[i]);
      const auto edge = nodes[state].next.find(cluster);
      if (edge != nodes[state].next.end()) {
        state = edge->second;
        continue;
      }
      // Keeps the highest index at 2,147,483,646, so the cast to a signed 32-bit state below
      // cannot overflow.
      if (nodes.size() > static_cast<std::size_t>(kMaxStates) - 1) {
        throw std::length_error("Too many sentence supplement states");
      }
      // The index is taken before the node is appended. Appending may reallocate the vector, so
      // nodes are reached by index on each step and no reference is held across it.
      const auto created = static_cast<std::int32_t>(nodes.size());
      nodes[state].next.emplace(std::u16string(cluster), created);
      nodes.emplace_back();
      state = created;
    }
    nodes[state].score = std::max(nodes[state].score, entry.score);
  }
  matcher.LinkFailures();
  return matcher;
}

// A fallback is always shallower than its node, so breadth-first order guarantees that its own
// link and score are final when read here. With "ab" and "b", the node for "ab" falls back to the
// one for "b" and takes the higher of the two scores. Children of the root keep fallback 0.
void SentenceSupplementMatcher::LinkFailures() {
  std::deque<std::int32_t> queue;
  for (const auto& [cluster, child] : nodes_[0].next) {
    queue.push_back(child);
  }
  while (!queue.empty()) {
    const std::int32_t parent = queue.front();
    queue.pop_front();
    for (const auto& [cluster, child] : nodes_[parent].next) {
      std::int32_t fallback = nodes_[parent].fail;
      while (fallback != 0 && !nodes_[fallback].next.contains(cluster)) {
        fallback = nodes_[fallback].fail;
      }
      const auto edge = nodes_[fallback].next.find(cluster);
      Node& node = nodes_[child];
      node.fail = edge != nodes_[fallback].next.end() && edge->second != child ? edge->second : 0;
      node.score = std::max(node.score, nodes_[node.fail].score);
      queue.push_back(child);
    }
  }
}

std::pair<std::int32_t, double> SentenceSupplementMatcher::Advance(
    std::int32_t state, std::u16string_view token) const {
  // Also covers a default-constructed matcher, which has no root node to index.
  if (nodes_.size() < 2 || token.empty()) {
    return {0, 0.0};
  }
  std::int32_t s = state > 0 && static_cast<std::size_t>(state) < nodes_.size() ? state : 0;
  // Drops to ever shorter suffixes of what was matched until one can be continued by the token.
  // Tokens must be cut into clusters as Build cuts phrases, or no edge matches.
  while (s != 0 && !nodes_[s].next.contains(token)) {
    s = nodes_[s].fail;
  }
  const auto edge = nodes_[s].next.find(token);
  if (edge == nodes_[s].next.end()) {
    return {0, 0.0};
  }
  // The score is the best one, not a sum: if "ab" scores 9 and "b" 12, reaching "ab" returns 12.
  // It is 0 while no phrase ends here.
  return {edge->second, nodes_[edge->second].score};
}

}  // namespace tolvane::core
