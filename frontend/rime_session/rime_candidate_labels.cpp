/*
 * Builds one label for each candidate of a page by trying three sources in order and keeping the
 * first non-empty text. Engine text that is null or does not decode becomes empty, which passes
 * that candidate on to the next source.
 */
#include "frontend/rime_session/rime_candidate_labels.h"

#include "core/table/text/text_primitives.h"
#include "platform/text/utf8.h"

namespace tolvane::frontend {
namespace {

std::u16string EngineText(const char* text) {
  return text ? platform::DecodeStrictUtf8(text).value_or(std::u16string()) : std::u16string();
}

// The selection keys split into composed characters.
std::vector<std::u16string> SelectionKeyCharacters(const char* keys) {
  const std::u16string text = EngineText(keys);
  std::vector<std::u16string> characters;
  const std::vector<std::uint64_t> starts = core::TextElementStarts(text);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // An element ends where the next one starts, and the last one at the end of the text.
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    characters.push_back(text.substr(starts[i], end - starts[i]));
  }
  return characters;
}

}  // namespace

std::vector<std::u16string> TLRimeCandidateLabels(const RimeContext& context) {
  const RimeMenu& menu = context.menu;
  // The struct's own size tells whether the engine provides select_labels, so that is checked
  // before the pointer is read.
  const bool engineLabels =
      RIME_STRUCT_HAS_MEMBER(context, context.select_labels) && context.select_labels != nullptr;
  const std::vector<std::u16string> keys = SelectionKeyCharacters(menu.select_keys);
  std::vector<std::u16string> labels;
  for (int i = 0; i < menu.num_candidates; ++i) {
    const auto index = static_cast<std::size_t>(i);
    std::u16string label;
    if (engineLabels && i < menu.page_size)
      label = EngineText(context.select_labels[i]);
    if (label.empty() && index < keys.size())
      label = keys[index];
    // The digits repeat on a longer page: i = 10 gives 11 % 10, so "1" again.
    if (label.empty())
      label = std::u16string(1, static_cast<char16_t>(u'0' + (i + 1) % 10));
    labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace tolvane::frontend
