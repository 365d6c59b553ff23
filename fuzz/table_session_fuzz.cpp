// A key stream from outside bytes typed into a ChineseInputSession over a small schema with
// words, macros, a code shared by many candidates and a pinyin reverse lookup. Each byte is one
// key (the low six bits pick it, bit 6 is Shift); the first two bytes choose reverse lookup and
// the settings that change how keys are taken.
// No key may throw, and no action macro, alone or joined to what follows it, may reach the
// document as text.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/table/composition/chinese_input_session.h"
#include "core/table/composition/fixed_length_mixed_decoder.h"
#include "core/table/lexicon/lexicon_metadata.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/output/upper_case_composition.h"
#include "core/table/settings/config_defaults.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/settings/selection_keys.h"
#include "fuzz/fuzz_input.h"

namespace {

using namespace tolvane::core;

// Letters, digits, space, editing keys, the keypad and the punctuation keys.
constexpr std::int32_t kKeys[64] = {65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,
                                    78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,
                                    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  32,  8,   13,
                                    27,  9,   46,  37,  39,  33,  34,  96,  97,  110, 106, 107, 109,
                                    186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 20};

std::vector<AssembledRow> Rows() {
  std::vector<AssembledRow> rows = {
      {u"a", {u"工", u"{添加}"}},
      {u"aa", {u"式", u"{加词}"}},
      {u"aaa", {u"{隐藏候选}", u"工工"}},
      {u"aaaa", {u"工\u001E戈"}},
      {u"b", {u"了", u"{重复上屏}"}},
      {u"s", {u"丁", u"{date}"}},
      {u"z", {u"{加词}"}},
  };
  AssembledRow many{u"g", {}};
  for (char16_t unit = u'一'; unit < u'一' + 40; ++unit)
    many.candidates.emplace_back(1, unit);
  rows.push_back(std::move(many));
  return rows;
}

const std::shared_ptr<const SchemaLexicon>& Schema() {
  static const auto schema = [] {
    const std::vector<AssembledRow> rows = Rows();
    return std::make_shared<const SchemaLexicon>(
        SchemaLexicon{CompactLexicon::Build(rows), std::make_shared<const ConstructCodeMap>(),
                      BuildLexiconMetadata(rows),
                      std::make_shared<const std::vector<SentenceSupplementEntry>>()});
  }();
  return schema;
}

const CompactLexicon& Pinyin() {
  static const CompactLexicon pinyin = [] {
    const std::vector<AssembledRow> rows = {{u"gong", {u"工"}}, {u"ge", {u"戈", u"个"}}};
    return CompactLexicon::Build(rows);
  }();
  return pinyin;
}

OutputContext Context() {
  OutputContext context;
  context.random = [](std::size_t) { return std::size_t{0}; };
  context.clock = [] { return OutputClock{}; };
  return context;
}

// Bit 0 of `flags` turns reverse lookup on; the others switch options; `sizes` sets the code
// length and the page size.
OrdinarySettings Settings(std::uint8_t flags, std::uint8_t sizes) {
  static constexpr std::u16string_view kSwitches[] = {u"中英文不限长混合输入",
                                                      u"分号次选",
                                                      u"引号三选",
                                                      u"空码自动清屏",
                                                      u"最大码长无重自动上屏",
                                                      u"回车清屏",
                                                      u"中文状态下使用英文标点"};
  ConfigPairs pairs;
  for (std::size_t bit = 0; bit < std::size(kSwitches); ++bit)
    pairs.emplace_back(kSwitches[bit], flags & (2u << bit) ? u"是" : u"否");
  pairs.emplace_back(u"最大码长", std::u16string(1, char16_t(u'1' + sizes % 6)));
  pairs.emplace_back(u"每页候选个数", std::u16string(1, char16_t(u'1' + sizes / 6 % 9)));
  return LoadOrdinarySettings(pairs, 0, u"+", u"-");
}

void CheckCommit(const std::u16string& commit) {
  for (std::u16string_view macro : {u"{添加}", u"{加词}", u"{隐藏候选}"}) {
    if (commit.find(macro) != std::u16string::npos)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  const std::uint8_t flags = fuzz::TakeByte(bytes);
  const OrdinarySettings settings = Settings(flags, fuzz::TakeByte(bytes));
  const bool reverseLookup = flags & 1;
  static const SelectionKeys keys(DefaultSelectionBindings());
  ChineseInputSession session(MakeUpperCaseServices([](std::u16string_view) {}));
  if (settings.mixedInput)  // as the session's owner binds it when the option is on
    session.Composition().Mixed().emplace(MakeSchemaMixedDecoder(Schema()));
  for (const std::uint8_t byte : bytes) {
    const PostProcessResult result =
        session.KeyDown(kKeys[byte & 63], (byte & 64) != 0, *Schema(), Pinyin(), settings,
                        reverseLookup, keys, Context());
    CheckCommit(result.commit);
  }
  return 0;
}
