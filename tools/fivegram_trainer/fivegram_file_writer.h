#pragma once

// Writes a back-off model as an "NRSKNM03" file (version 1: two-byte codes), with each order's
// probabilities and back-off weights quantised linearly over their own range.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/fivegram_trainer/kneser_ney_model.h"

namespace tolvane::tools {

// Groups per index record.
inline constexpr std::uint32_t kIndexStride = 16;

// `texts` are the UTF-8 tokens by id; ids 0, 1, 2 are "<unk>", "<s>", "</s>". The file is
// written whole to a temporary name and renamed. Throws std::runtime_error on failure.
void WriteFivegramFile(const std::filesystem::path& path, const std::vector<std::string>& texts,
                       const BackoffModel& model);

}  // namespace tolvane::tools
