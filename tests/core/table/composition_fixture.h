#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/table/composition/chinese_input_session.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/settings/selection_keys.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::core::testing {

// One key press as the compositions receive it.
struct KeyStroke {
  std::int32_t key = 0;
  bool shift = false;
};

// Keys typed as text: letters, digits, space and the punctuation keys of a United States layout
// ("A" is Shift with the letter key, "!" Shift with "1"), and the named keys {BS}, {TAB},
// {ENTER}, {ESC} and {KP0} to {KP9}.
std::vector<KeyStroke> Keys(std::u16string_view typed);

// A schema built from rows in memory, with the metadata the compositions read.
std::shared_ptr<const SchemaLexicon> MakeSchema(std::vector<AssembledRow> rows);
CompactLexicon MakeLexicon(std::vector<AssembledRow> rows);

// The built-in 五笔86 schema: the bundle's table when it has been generated, otherwise the same
// open Wubi 86 dictionary assembled here. Loaded once per test program.
std::shared_ptr<const SchemaLexicon> Wubi86Schema();

// Settings as the catalog makes them from no options at all.
OrdinarySettings DefaultSettings();

// A context whose random source picks the first alternative and whose clock is a fixed Saturday.
OutputContext TestContext();

UpperCaseServices TestUpperCaseServices();

using TempFolder = test_support::TemporaryFolder;

// Replays keys through a whole table session and collects what reaches the document.
class Typist {
 public:
  Typist(std::shared_ptr<const SchemaLexicon> schema, std::shared_ptr<const CompactLexicon> pinyin,
         OrdinarySettings settings, SelectionKeys keys);

  // Types the keys; returns the text committed by them.
  std::u16string Type(std::u16string_view typed);
  ChineseInputSession& Session() { return session_; }
  const PostProcessResult& Last() const { return last_; }

 private:
  std::shared_ptr<const SchemaLexicon> schema_;
  std::shared_ptr<const CompactLexicon> pinyin_;
  OrdinarySettings settings_;
  SelectionKeys keys_;
  ChineseInputSession session_;
  PostProcessResult last_;
};

}  // namespace tolvane::core::testing
