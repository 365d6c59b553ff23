#pragma once

// A Rime dictionary with the dictionaries its header names under "import_tables", converted
// into one batch of "{添加}" records. Every file lies inside the chosen root's folder; cycles,
// paths that leave it, more than 128 files, a depth past 32 and more than 32 MiB read are
// refused before anything beyond the limit is read. The root's "sort" and preset vocabulary
// decide the order for the whole tree.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "user_words/word_import.h"

namespace tolvane::user_words {

inline constexpr std::size_t kTreeDepthLimit = 32;
inline constexpr std::size_t kTreeFileLimit = 128;
inline constexpr std::size_t kTreeByteLimit = 33'554'432;

// (files converted so far, file name) → whether to go on.
using TreeProgress = std::function<bool(std::size_t, const std::string&)>;

std::optional<std::u16string> TLConvertRimeDictionaryTree(const std::filesystem::path& root,
                                                          std::size_t* fileCount,
                                                          platform::Error* error,
                                                          const TreeProgress& progress,
                                                          bool followImports);

// The preset vocabulary `name` + ".txt" in `folder`: word TAB weight lines, a later line for a
// word replacing the earlier one. `budget` is the bytes read so far and grows by the file's.
std::optional<PresetWeights> ReadPresetWeights(const std::filesystem::path& folder,
                                               std::u16string_view name, std::size_t& budget,
                                               platform::Error* error, const CancelCheck& cancel);

}  // namespace tolvane::user_words
