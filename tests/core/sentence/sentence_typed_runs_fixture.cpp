/*
 * Turns plain text into typing input for the sentence tests. ReadUtf8Text loads the text,
 * OptimalCodes gives each lexicon text its key code, and TypedRuns cuts out stretches of Han
 * characters and joins the codes of their characters. LearnedRuns makes learning events from such
 * runs and builds a snapshot of them.
 */
#include "sentence_typed_runs_fixture.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>

#include "platform/text/utf8.h"

namespace tolvane::core::testing {
namespace {

// Works on single UTF-16 units, so a character beyond U+FFFF is not Han here and ends a run.
bool IsHan(char16_t unit) {
  return (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0x3400 && unit <= 0x4DBF);
}

}  // namespace

std::u16string ReadUtf8Text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("Cannot read " + path.string());
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto text = platform::DecodeStrictUtf8(
      std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
  if (!text)
    throw std::runtime_error("Not UTF-8: " + path.string());
  return *text;
}

std::map<std::u16string, std::string> OptimalCodes(const SentenceLexicon& lexicon) {
  std::map<std::u16string, std::string> codes;
  for (const auto& [code, candidates] : lexicon.TableEntries()) {
    for (const auto& candidate : candidates) {
      if (!candidate.optimalCode)
        continue;
      std::string letters;
      for (const char16_t unit : code)
        letters.push_back(static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit));
      // emplace keeps the first code found for a text, so the order of the table entries decides
      // between several.
      codes.emplace(candidate.text, letters);
    }
  }
  return codes;
}

std::vector<TypedRun> TypedRuns(std::u16string_view text,
                                const std::map<std::u16string, std::string>& codes,
                                std::size_t& untypable) {
  std::vector<TypedRun> runs;
  for (std::size_t i = 0; i < text.size();) {
    if (!IsHan(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsHan(text[end]))
      ++end;
    // Runs of other lengths are dropped without being counted. `untypable` is only added to, so
    // the caller sets its starting value.
    if (end - i >= kShortestTypedRun && end - i <= kLongestTypedRun) {
      TypedRun run{std::u16string(text.substr(i, end - i)), {}};
      bool typable = true;
      for (const char16_t c : run.text) {
        const auto found = codes.find(std::u16string(1, c));
        typable = typable && found != codes.end();
        if (found != codes.end())
          run.keys += found->second;
      }
      if (typable)
        runs.push_back(std::move(run));
      else
        ++untypable;
    }
    // Continues after the whole run, even a dropped one, so a run of 25 characters is not cut into
    // shorter ones.
    i = end;
  }
  return runs;
}

// Copies unit by unit, which is right for ASCII keys only.
std::u16string Widen(std::string_view keys) {
  return {keys.begin(), keys.end()};
}

std::shared_ptr<const SentenceLearningSnapshot> LearnedRuns(const std::vector<TypedRun>& runs,
                                                            std::size_t count,
                                                            std::u16string_view policy) {
  std::vector<SentenceLearningEvent> events;
  // A fixed time, used for the events and for the build alike, keeps the snapshot independent of
  // the clock.
  const std::int64_t now = 1'800'000'000;
  for (std::size_t i = 0; i < runs.size() && i < count; ++i) {
    SentenceLearningEvent event;
    event.id = "learned-" + std::to_string(i);
    event.time = now;
    event.policy = std::u16string(policy);
    event.code = Widen(runs[i].keys);
    event.fragment = runs[i].text;
    events.push_back(std::move(event));
  }
  return SentenceLearningSnapshot::build(events, now);
}

}  // namespace tolvane::core::testing
