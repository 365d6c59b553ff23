#pragma once

#include <cstdint>
#include <string>

namespace tolvane::core {

// One learned correction: the fragment the user wanted for a code after a left context. The
// store writes it as a 学习 row of the learning journal; the span fields are not stored and read
// back as 0.
struct SentenceLearningEvent {
  std::string id;         // record id, UTF-8 (see learningId)
  std::int64_t time = 0;  // whole seconds since 1970-01-01T00:00:00Z
  std::u16string policy;  // learning policy in force; scores apply only within it
  std::u16string code;    // code typed for the fragment
  std::u16string fragment;
  std::u16string context;  // up to two code points of sentence text before the fragment
  std::int32_t codeBegin = 0;
  std::int32_t codeEnd = 0;
  std::int32_t textBegin = 0;
  std::int32_t textEnd = 0;
  std::int32_t increment = 1;  // levels this correction adds: 1, 2 or 3
};

}  // namespace tolvane::core
