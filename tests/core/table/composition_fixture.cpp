/*
 * Turns text into key strokes and plays them into a whole input session, so that a test can state
 * a scenario as a string and compare the text it commits. Keys maps characters and braced names to
 * key codes, and Typist passes the strokes one at a time to its session together with the schema,
 * settings and a fixed context. The session lives as long as the Typist, so a second Type call
 * goes on from the state the first one left.
 */
#include "composition_fixture.h"

#include <gtest/gtest.h>

#include <map>

#include "core/table/composition/fixed_length_mixed_decoder.h"
#include "core/table/lexicon/lexicon_metadata.h"
#include "core/table/output/upper_case_composition.h"

namespace tolvane::core::testing {
namespace {

namespace fs = std::filesystem;

const std::map<std::u16string_view, std::int32_t>& NamedKeys() {
  static const std::map<std::u16string_view, std::int32_t> names = {
      {u"BS", 8},    {u"TAB", 9},   {u"ENTER", 13}, {u"ESC", 27},  {u"KP0", 96},
      {u"KP1", 97},  {u"KP2", 98},  {u"KP3", 99},   {u"KP4", 100}, {u"KP5", 101},
      {u"KP6", 102}, {u"KP7", 103}, {u"KP8", 104},  {u"KP9", 105}};
  return names;
}

// Both cases of a letter share the code of the capital and differ in shift: 'b' gives 98 - 97 + 65
// = 66 without shift, 'B' gives 66 with it. A character with no key here, such as a Chinese one,
// throws instead of being dropped.
KeyStroke CharacterKey(char16_t c) {
  static constexpr std::u16string_view kShiftedDigits = u")!@#$%^&*(";
  static const std::map<char16_t, KeyStroke> punctuation = {
      {u' ', {32, false}}, {u';', {186, false}},  {u':', {186, true}}, {u'=', {187, false}},
      {u'+', {187, true}}, {u',', {188, false}},  {u'<', {188, true}}, {u'-', {189, false}},
      {u'_', {189, true}}, {u'.', {190, false}},  {u'>', {190, true}}, {u'/', {191, false}},
      {u'?', {191, true}}, {u'`', {192, false}},  {u'~', {192, true}}, {u'[', {219, false}},
      {u'{', {219, true}}, {u'\\', {220, false}}, {u'|', {220, true}}, {u']', {221, false}},
      {u'}', {221, true}}, {u'\'', {222, false}}, {u'"', {222, true}}};
  if (c >= u'a' && c <= u'z') {
    return {c - u'a' + 65, false};
  }
  if (c >= u'A' && c <= u'Z') {
    return {c - u'A' + 65, true};
  }
  if (c >= u'0' && c <= u'9') {
    return {static_cast<std::int32_t>(c), false};
  }
  // The index in the string is the digit on the same key: '!' stands at 1, so it becomes the key
  // '1' with shift.
  if (auto digit = kShiftedDigits.find(c); digit != std::u16string_view::npos) {
    return {static_cast<std::int32_t>(u'0' + digit), true};
  }
  if (auto found = punctuation.find(c); found != punctuation.end()) {
    return found->second;
  }
  throw std::invalid_argument("no key types this character");
}

fs::path RimeWubiDictionary() {
  return "/usr/share/rime-data/wubi86.dict.yaml";
}

// Assembles the open dictionary as a schema folder of its own, linked into a private folder.
std::shared_ptr<const SchemaLexicon> AssembleOpenWubi() {
  // Static, so the folder and the link in it outlive this call. A second call would fail at the
  // link, which would already exist; Wubi86Schema keeps the result.
  static TempFolder folder;
  const fs::path schemaFolder = folder.path() / fs::path(u"五笔86");
  fs::create_directories(schemaFolder);
  fs::create_symlink(RimeWubiDictionary(), schemaFolder / fs::path(u"五笔86.dict.yaml"));
  return std::make_shared<const SchemaLexicon>(LoadSchemaLexicon(schemaFolder));
}

}  // namespace

std::vector<KeyStroke> Keys(std::u16string_view typed) {
  std::vector<KeyStroke> keys;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    // A brace opens a name only if a closing brace follows and the text between is a known name.
    // Otherwise it is typed as itself: "{a}" gives three strokes.
    if (typed[i] == u'{' && i + 1 < typed.size()) {
      const std::size_t close = typed.find(u'}', i);
      if (close != std::u16string_view::npos) {
        const auto name = NamedKeys().find(typed.substr(i + 1, close - i - 1));
        if (name != NamedKeys().end()) {
          keys.push_back({name->second, false});
          // The loop's own increment then steps past the closing brace.
          i = close;
          continue;
        }
      }
    }
    keys.push_back(CharacterKey(typed[i]));
  }
  return keys;
}

CompactLexicon MakeLexicon(std::vector<AssembledRow> rows) {
  return CompactLexicon::Build(rows);
}

std::shared_ptr<const SchemaLexicon> MakeSchema(std::vector<AssembledRow> rows) {
  // The lexicon and the metadata must come from the same rows, or codes and flags would disagree.
  // Construct codes and sentence supplements stay empty.
  SchemaLexicon schema{CompactLexicon::Build(rows), std::make_shared<const ConstructCodeMap>(),
                       BuildLexiconMetadata(rows),
                       std::make_shared<const std::vector<SentenceSupplementEntry>>()};
  return std::make_shared<const SchemaLexicon>(std::move(schema));
}

std::shared_ptr<const SchemaLexicon> Wubi86Schema() {
  static const std::shared_ptr<const SchemaLexicon> schema = [] {
    const fs::path bundled = fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables" / fs::path(u"五笔86");
    if (fs::is_directory(bundled)) {
      return std::make_shared<const SchemaLexicon>(LoadSchemaLexicon(bundled));
    }
    return AssembleOpenWubi();
  }();
  return schema;
}

OrdinarySettings DefaultSettings() {
  return LoadOrdinarySettings({}, 0, u"+", u"-");
}

OutputContext TestContext() {
  OutputContext context;
  context.random = [](std::size_t) { return std::size_t{0}; };
  context.clock = [] {
    OutputClock clock;
    clock.year = 2026;
    clock.month = 3;
    // The weekday and its name below are written out, not computed, so they must change together
    // with the date.
    clock.day = 7;
    clock.hour = 9;
    clock.minute = 5;
    clock.second = 0;
    clock.weekday = 6;
    clock.weekdayName = u"星期六";
    return clock;
  };
  return context;
}

UpperCaseServices TestUpperCaseServices() {
  return MakeUpperCaseServices([](std::u16string_view) {});
}

Typist::Typist(std::shared_ptr<const SchemaLexicon> schema,
               std::shared_ptr<const CompactLexicon> pinyin, OrdinarySettings settings,
               SelectionKeys keys)
    : schema_(std::move(schema)),
      pinyin_(std::move(pinyin)),
      settings_(std::move(settings)),
      keys_(std::move(keys)),
      session_(TestUpperCaseServices()) {
  // Reads the member, because the constructor's parameter of the same meaning was already moved
  // from.
  session_.Composition().Mixed().emplace(MakeSchemaMixedDecoder(schema_));
}

std::u16string Typist::Type(std::u16string_view typed) {
  std::u16string committed;
  for (const KeyStroke& stroke : Keys(typed)) {
    // Overwritten by each stroke, so Last() describes the final key only; typing an empty string
    // leaves it as it was.
    last_ = session_.KeyDown(stroke.key, stroke.shift, *schema_, *pinyin_, settings_, true, keys_,
                             TestContext());
    if (last_.handled) {
      committed += last_.commit;
    }
  }
  return committed;
}

}  // namespace tolvane::core::testing
