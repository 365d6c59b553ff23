#pragma once

// The schema sources users may edit are copied from the shared folder into the user folder once,
// at the first deployment; markers in the user folder record the copy.

#include <filesystem>

namespace tolvane::rime {

inline constexpr const char* kEditableSourcesDone = ".tolvane-editable-sources-v1";
inline constexpr const char* kEditableSourcesPending = ".tolvane-editable-sources-pending";

// Copies "tung", "tungci" and "pinyin_simp" sources missing from `user` when the folder is new
// (it did not exist, or is empty after a failed first attempt), holds only a built
// "build/tung.schema.yaml", or an earlier copy was interrupted. Each file is copied under a
// temporary name and renamed, so no half file is ever kept; files present stay unchanged.
// Does nothing once the done marker exists. Throws std::runtime_error on a failed file operation.
void PrepareEditableSources(const std::filesystem::path& shared, const std::filesystem::path& user,
                            bool userExisted);

}  // namespace tolvane::rime
