#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/learning/sentence_learning_event.h"

namespace tolvane::core::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A learning event under a current policy with the given fields.
SentenceLearningEvent LearningEvent(std::string id, std::u16string code, std::u16string fragment,
                                    std::u16string context = u"", int increment = 1);

inline constexpr std::u16string_view kPolicy = u"macos-sentence-v1|test";

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tolvane::core::testing
