// Key codes and labels the Rime session hands the engine and shows beside candidates.

#include "frontend/rime_session/rime_key_codes.h"

#include <gtest/gtest.h>

#include "frontend/rime_session/rime_candidate_labels.h"
#include "platform/key_codes.h"
#include "platform/key_event.h"
#include "platform/key_symbols.h"

namespace tolvane::frontend {
namespace {

TEST(RimeKeyCodes, MapFunctionKeypadAndNamedKeys) {
  struct Case {
    std::uint16_t keyCode;
    char16_t character;
    int function;
    int keypad;
    int named;
  };
  const Case cases[] = {
      {platform::kKeyCodeF1, 0, platform::kKeySymF1, 0, 0},            // F1 by key code
      {platform::kKeyCodeF20, 0, platform::FunctionKeySym(20), 0, 0},  // F20, not a keypad key
      {0, 0xF71B, platform::kKeySymF24, 0, 0},                         // F24 by its character
      {0, 0xF71C, 0, 0, 0},                                            // beyond F24
      {platform::kKeyCodeKeypadDecimal, 0, 0, platform::kKeySymKeypadDecimal, 0},  // keypad decimal
      {platform::kKeyCodeKeypadEnter, 0, 0, platform::kKeySymKeypadEnter, 0},      // keypad Enter
      {platform::kKeyCodeKeypad9, 0, 0, platform::kKeySymKeypad9, 0},              // keypad 9
      // keypad separator
      {platform::kKeyCodeKeypadComma, 0, 0, platform::kKeySymKeypadSeparator, 0},
      {66, 0, 0, 0, 0},                                                 // a gap of the keypad table
      {platform::kKeyCodeF5, 0, platform::FunctionKeySym(5), 0, 0},     // F5 just above the keypad
      {platform::kKeyCodeDelete, 0, 0, 0, platform::kKeySymBackSpace},  // Delete is BackSpace
      {platform::kKeyCodeForwardDelete, 0, 0, 0, platform::kKeySymDelete},  // forward Delete
      {platform::kKeyCodeUpArrow, 0xF700, 0, 0, platform::kKeySymUp},       // Up
      {platform::kKeyCodeSpace, u' ', 0, 0, 0},  // Space goes as its character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TLRimeFunctionKey(c.keyCode, c.character), c.function) << c.keyCode;
    EXPECT_EQ(TLRimeKeypadKey(c.keyCode), c.keypad) << c.keyCode;
    EXPECT_EQ(TLRimeNamedKey(c.keyCode), c.named) << c.keyCode;
  }
  EXPECT_EQ(TLRimeModifierMask(platform::kModifierShift | platform::kModifierOption |
                               platform::kModifierCommand | platform::kModifierCapsLock),
            kRimeShiftMask | kRimeAltMask);
}

TEST(RimeCandidateLabels, PreferEngineLabelsThenSelectionKeysThenDigits) {
  struct Case {
    const char* what;
    char* selectKeys;
    std::vector<const char*> engineLabels;  // empty: none
    int pageSize;
    std::vector<std::u16string> expected;
  };
  char digitsOnly[] = "";
  char keys[] = "a\xCC\x81s";  // "a" with a combining acute, then "s"
  const std::vector<Case> cases = {
      {"digits", nullptr, {}, 10, {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"0"}},
      {"empty keys", digitsOnly, {}, 3, {u"1", u"2", u"3"}},
      {"composed keys", keys, {}, 3, {u"a\u0301", u"s", u"3"}},
      {"engine labels", keys, {"x", "", "z"}, 2, {u"x", u"s", u"3"}},
  };
  for (const Case& c : cases) {
    std::vector<RimeCandidate> candidates(c.expected.size());
    std::vector<char*> labels;
    for (const char* label : c.engineLabels)
      labels.push_back(const_cast<char*>(label));
    RimeContext context{};
    RIME_STRUCT_INIT(RimeContext, context);
    context.menu.page_size = c.pageSize;
    context.menu.num_candidates = static_cast<int>(candidates.size());
    context.menu.candidates = candidates.data();
    context.menu.select_keys = c.selectKeys;
    context.select_labels = labels.empty() ? nullptr : labels.data();
    EXPECT_EQ(TLRimeCandidateLabels(context), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tolvane::frontend
