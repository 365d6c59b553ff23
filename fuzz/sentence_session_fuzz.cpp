// A key stream from outside bytes typed into a whole-sentence composition over a small table and
// the small five-gram model of the sentence tests. Each byte is one key (the low five bits pick
// it, bit 5 is Shift, bit 6 asks for a candidate by index instead); the first byte sets the key
// options. No key may throw anything but the documented refusals (and typing goes on after
// one), and every committed character comes from a candidate (macros such
// as "{加词}" are plain words to a sentence schema), a typed key or a punctuation mark.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/sentence/input/runtime_sentence_input.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/settings/selection_keys.h"
#include "fuzz/fuzz_input.h"
#include "sentence_model_fixture.h"

namespace {

using namespace tolvane::core;
namespace fuzz = tolvane::core::fuzz;

// Letters a to f, Space, Backspace, Return, Escape, Tab, digits 1 to 5, arrows, paging keys,
// the backquote, ";", "'", ",", "." and "/".
constexpr int kKeys[32] = {65, 66, 67, 68, 69, 70, 32,  8,   13,  27,  9,   49,  50,  51,  52, 53,
                           37, 38, 39, 40, 33, 34, 219, 221, 192, 186, 222, 188, 190, 191, 65, 66};

const std::vector<AssembledRow> kRows = {
    {u"aa", {u"甲", u"丁"}}, {u"bb", {u"乙", u"戊"}}, {u"cc", {u"丙"}},     {u"aab", {u"甲乙"}},
    {u"ab", {u"丁"}},        {u"abc", {u"甲乙丙"}},   {u"bbcc", {u"戊丙"}}, {u"d", {u"，"}},
    {u"e", {u"{加词}"}},     {u"ef", {u"丙\u001E丁"}}};

struct Model {
  fuzz::ScratchFolder folder;
  SchemaLexicon schema{CompactLexicon::Build(kRows), nullptr, {}, nullptr};
  std::unique_ptr<RuntimeSentenceDecoder> decoder;
  std::set<char16_t> allowed;

  Model() {
    const std::vector<std::byte> bytes = testing::WriteFivegram(testing::SampleFivegram());
    const auto path =
        folder.write("fivegram.bin", {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    RuntimeSentenceSettings settings;
    settings.optimalLimit = 0;
    decoder = std::make_unique<RuntimeSentenceDecoder>(schema, path, settings, nullptr, nullptr);
    for (const AssembledRow& row : kRows)
      for (const std::u16string& candidate : row.candidates)
        allowed.insert(candidate.begin(), candidate.end());
    allowed.erase(u'\u001E');  // entries commit the text after the separator only
    for (char16_t c = 0x20; c < 0x7f; ++c)
      allowed.insert(c);
    for (char16_t c : std::u16string_view(u"·，。、；‘’“”《》？！…【】「」·～￥"))
      allowed.insert(c);
  }
};

const SelectionKeys kSelectionKeys;

std::optional<std::u16string> Punctuation(int key, bool shift) {
  switch (key) {
    case 188:
      return shift ? u"《" : u"，";
    case 190:
      return shift ? u"》" : u"。";
    case 191:
      return shift ? u"？" : u"、";
    default:
      return std::nullopt;
  }
}

void CheckCommit(const Model& model, const std::optional<std::u16string>& commit) {
  if (!commit)
    return;
  for (char16_t c : *commit)
    fuzz::Check(model.allowed.count(c) == 1);
}

// What a key may refuse with: a malformed rank suffix in the code, a decode that is not
// current, and a candidate index beyond the list.
const std::initializer_list<std::string_view> kKeyErrors = {"Sentence rank overflow",
                                                            "Non-ASCII sentence rank",
                                                            "Current sentence decode unavailable",
                                                            "Fivegram decode deadline exceeded",
                                                            "Native candidate index",
                                                            "Native candidate is unavailable"};

void Press(const Model& model, RuntimeSentenceInput& input, std::uint8_t byte) {
  if (byte & 64) {
    input.EnsureCurrent();
    CheckCommit(model, input.SelectCandidate(byte & 15));
    return;
  }
  const int key = kKeys[byte & 31];
  const bool shift = byte & 32;
  SentenceControlResult result = input.KeyDown(key, shift);
  if (result.needsCurrent) {
    input.EnsureCurrent();
    result = input.KeyDown(key, shift);
  }
  if (!result.handled)
    result = input.ProcessEditingKey(key, shift, kSelectionKeys, Punctuation);
  CheckCommit(model, result.commit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Model model;
  std::span<const std::uint8_t> bytes(data, size);
  const std::uint8_t flags = fuzz::TakeByte(bytes);
  RuntimeSentenceInputSettings settings;
  settings.backspaceUnit = flags % 3;
  settings.autoCommit = flags & 4;
  settings.enterClear = flags & 8;
  settings.oneCodeSpace = flags & 16;
  settings.backquotePinyin = flags & 32;
  settings.secondSemicolon = flags & 64;
  settings.thirdQuote = flags & 128;
  RuntimeSentenceInput input(*model.decoder, settings, nullptr);
  for (const std::uint8_t byte : bytes) {
    try {
      Press(model, input, byte);
    } catch (const std::exception& refusal) {
      // The key operations pass these on; the sentence back end turns them into its messages.
      fuzz::CheckRefusal(refusal, kKeyErrors);
    }
  }
  return 0;
}
