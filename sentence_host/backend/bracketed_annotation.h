#pragma once

// How a sentence candidate shows its annotation: "〔annotation〕", nothing when there is none.

#include <string>

namespace tolvane::sentence_host {

inline std::u16string Bracketed(const std::u16string& annotation) {
  return annotation.empty() ? annotation : u"〔" + annotation + u"〕";
}

}  // namespace tolvane::sentence_host
