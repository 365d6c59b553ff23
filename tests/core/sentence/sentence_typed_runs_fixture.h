#pragma once

// Runs of Han characters of a text, each character typed with its optimal code and no
// separators: what the sentence benchmark types and what the typing tests replay.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/sentence_learning_snapshot.h"
#include "core/sentence/sentence_lexicon.h"

namespace tolvane::core::testing {

inline constexpr std::size_t kShortestTypedRun = 4;
inline constexpr std::size_t kLongestTypedRun = 20;

struct TypedRun {
  std::u16string text;
  std::string keys;
};

// The whole file as UTF-16; throws std::runtime_error when it cannot be read or is not UTF-8.
std::u16string ReadUtf8Text(const std::filesystem::path& path);

// Each character's optimal code in lower case, read off the sentence lexicon's flags.
std::map<std::u16string, std::string> OptimalCodes(const SentenceLexicon& lexicon);

// Maximal runs of 4 to 20 Han characters whose characters all have an optimal code; `untypable`
// counts the runs of that length that have a character without one.
std::vector<TypedRun> TypedRuns(std::u16string_view text,
                                const std::map<std::u16string, std::string>& codes,
                                std::size_t& untypable);

std::u16string Widen(std::string_view keys);

// The corrections a learning worker would publish for the texts of the first `count` runs,
// each learned for its keys under `policy`.
std::shared_ptr<const SentenceLearningSnapshot> LearnedRuns(const std::vector<TypedRun>& runs,
                                                            std::size_t count,
                                                            std::u16string_view policy);

}  // namespace tolvane::core::testing
