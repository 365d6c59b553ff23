#include "core/table/lexicon/lexicon_text_escape.h"

#include "core/table/text/text_primitives.h"

namespace tolvane::core {

std::u16string EscapeLexiconText(std::u16string_view text, bool escapeHash) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit == u'\\') {
      out += u"\\\\";
    } else if (unit == u' ') {
      out += u"\\s";
    } else if (unit == u'\t') {
      out += u"\\t";
    } else if (unit == u'\n') {
      out += u"\\n";
    } else if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += u"\\n";
      ++i;
    } else if (unit == u'#' && escapeHash) {
      out += u"\\#";
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

std::u16string FormatLexiconEntryToken(std::u16string_view entry) {
  std::u16string_view display = CandidateDisplayText(entry);
  std::u16string_view commit = CandidateCommitText(entry);
  if (display == commit) {
    return EscapeLexiconText(commit, true);
  }
  return EscapeLexiconText(display, true) + u"=>" + EscapeLexiconText(commit, true);
}

}  // namespace tolvane::core
