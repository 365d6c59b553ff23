/*
 * Declares what the learning tests share: a builder for events, the policy they are scored under,
 * and whole-file reads, writes and appends by raw bytes.
 */
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/learning/sentence_learning_event.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::core::testing {

using TempFolder = test_support::TemporaryFolder;

// A learning event under a current policy with the given fields.
SentenceLearningEvent LearningEvent(std::string id, std::u16string code, std::u16string fragment,
                                    std::u16string context = u"", int increment = 1);

// LearningEvent must put this same text in its events, because the snapshot tests look their
// scores up under it.
inline constexpr std::u16string_view kPolicy = u"macos-sentence-v1|test";

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tolvane::core::testing
