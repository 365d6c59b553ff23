/*
 * Builds the two Rime texts of a table as strings and leaves writing them to the caller.
 * FormatRimeDictionary emits a YAML header and one tab-separated line per usable row;
 * FormatRimeTableSchema fills a fixed template. The two are tied together by `schema.id`, so both
 * must be given the same RimeTableSchema.
 */
#include "tools/rime_data/rime_schema_writer.h"

#include "core/table/settings/utf8_text.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::tools {
namespace {

std::string Utf8(std::u16string_view text) {
  auto bytes = platform::EncodeUtf8Text(text, false);
  return {bytes.begin(), bytes.end()};
}

// Tabs separate columns and line breaks separate rows, so either one inside a field would shift
// the data after it. Empty text is refused as well.
bool FitsOneField(std::u16string_view text) {
  return !text.empty() && text.find_first_of(u"\t\r\n") == std::u16string_view::npos;
}

}  // namespace

std::string FormatRimeDictionary(const RimeTableSchema& schema,
                                 std::span<const core::LexiconRow> rows, std::size_t& skipped) {
  // "sort: original" makes Rime keep the order of the rows instead of sorting by weight, and "..."
  // ends the YAML header before them.
  std::string text = "# Rime dictionary of " + schema.id +
                     ", made from the built-in table of the same open data.\n"
                     "---\nname: " +
                     schema.id + "\nversion: \"1\"\nsort: original\n...\n";
  // Reset here, so the count covers this call alone and not a running total.
  skipped = 0;
  for (const auto& row : rows) {
    // The checks apply to the commit text, since that is what gets written, not to the raw
    // `row.text`.
    std::u16string_view commit = core::CandidateCommitText(row.text);
    if (row.code.empty() || !FitsOneField(commit) || !FitsOneField(row.code)) {
      ++skipped;
      continue;
    }
    text += Utf8(commit) + "\t" + Utf8(row.code) + "\t" + std::to_string(row.weight) + "\n";
  }
  return text;
}

// The id appears twice: as `schema_id` and as the translator's dictionary, which must equal the
// `name` written by FormatRimeDictionary. The description sits in an indented block whose
// indentation is added once, so it has to be a single line. The speller takes the letters a to z
// and codes of up to four.
std::string FormatRimeTableSchema(const RimeTableSchema& schema) {
  return "# Rime schema " + schema.id +
         "\n"
         "schema:\n"
         "  schema_id: " +
         schema.id +
         "\n"
         "  name: \"" +
         schema.name +
         "\"\n"
         "  version: \"1\"\n"
         "  description: |\n"
         "    " +
         schema.description +
         "\n"
         "switches:\n"
         "  - name: ascii_mode\n"
         "    reset: 0\n"
         "    states: [ 中文, 西文 ]\n"
         "  - name: full_shape\n"
         "    states: [ 半角, 全角 ]\n"
         "engine:\n"
         "  processors: [ ascii_composer, recognizer, key_binder, speller, punctuator, selector,"
         " navigator, express_editor ]\n"
         "  segmentors: [ ascii_segmentor, matcher, abc_segmentor, punct_segmentor,"
         " fallback_segmentor ]\n"
         "  translators: [ punct_translator, table_translator ]\n"
         "speller:\n"
         "  alphabet: zyxwvutsrqponmlkjihgfedcba\n"
         "  delimiter: \" ;'\"\n"
         "  max_code_length: 4\n"
         "translator:\n"
         "  dictionary: " +
         schema.id +
         "\n"
         "  enable_charset_filter: false\n"
         "  enable_sentence: false\n"
         "  enable_completion: true\n"
         "  enable_user_dict: true\n"
         "punctuator:\n"
         "  import_preset: default\n"
         "key_binder:\n"
         "  import_preset: default\n"
         "recognizer:\n"
         "  import_preset: default\n";
}

}  // namespace tolvane::tools
