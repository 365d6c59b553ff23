#include "frontend/rime_session/rime_key_codes.h"

#include <array>
#include <utility>

#include "platform/key_event.h"

namespace tolvane::frontend {
namespace {

constexpr std::array<std::pair<std::uint16_t, int>, 20> kFunctionKeys = {{
    {122, 0xFFBE}, {120, 0xFFBF}, {99, 0xFFC0},  {118, 0xFFC1}, {96, 0xFFC2},
    {97, 0xFFC3},  {98, 0xFFC4},  {100, 0xFFC5}, {101, 0xFFC6}, {109, 0xFFC7},
    {103, 0xFFC8}, {111, 0xFFC9}, {105, 0xFFCA}, {107, 0xFFCB}, {113, 0xFFCC},
    {106, 0xFFCD}, {64, 0xFFCE},  {79, 0xFFCF},  {80, 0xFFD0},  {90, 0xFFD1},
}};

constexpr char16_t kFirstFunctionCharacter = 0xF704;  // F1
constexpr char16_t kLastFunctionCharacter = 0xF71B;   // F24
constexpr int kF1 = 0xFFBE;

// Key codes 65 to 95.
constexpr std::uint16_t kFirstKeypadCode = 65;
constexpr std::array<int, 31> kKeypadKeys = {
    0xFFAE, 0,      0xFFAA, 0, 0xFFAB, 0,      0xFF0B, 0,      0,      0,      0xFFAF,
    0xFF8D, 0,      0xFFAD, 0, 0,      0xFFBD, 0xFFB0, 0xFFB1, 0xFFB2, 0xFFB3, 0xFFB4,
    0xFFB5, 0xFFB6, 0xFFB7, 0, 0xFFB8, 0xFFB9, 0,      0,      0xFFAC,
};

constexpr std::array<std::pair<std::uint16_t, int>, 13> kNamedKeys = {{
    {36, 0xFF0D},   // Return
    {48, 0xFF09},   // Tab
    {51, 0xFF08},   // Delete (BackSpace)
    {53, 0xFF1B},   // Escape
    {115, 0xFF50},  // Home
    {116, 0xFF55},  // Page Up
    {117, 0xFFFF},  // Forward Delete
    {119, 0xFF57},  // End
    {121, 0xFF56},  // Page Down
    {123, 0xFF51},  // Left
    {124, 0xFF53},  // Right
    {125, 0xFF54},  // Down
    {126, 0xFF52},  // Up
}};

template <std::size_t N>
int Lookup(const std::array<std::pair<std::uint16_t, int>, N>& table, std::uint16_t keyCode) {
  for (const auto& [code, symbol] : table) {
    if (code == keyCode)
      return symbol;
  }
  return 0;
}

}  // namespace

int TLRimeFunctionKey(std::uint16_t keyCode, char16_t character) {
  if (const int symbol = Lookup(kFunctionKeys, keyCode))
    return symbol;
  if (character >= kFirstFunctionCharacter && character <= kLastFunctionCharacter)
    return kF1 + (character - kFirstFunctionCharacter);
  return 0;
}

int TLRimeKeypadKey(std::uint16_t keyCode) {
  if (keyCode < kFirstKeypadCode || keyCode >= kFirstKeypadCode + kKeypadKeys.size())
    return 0;
  return kKeypadKeys[keyCode - kFirstKeypadCode];
}

int TLRimeNamedKey(std::uint16_t keyCode) {
  return Lookup(kNamedKeys, keyCode);
}

int TLRimeModifierMask(std::uint32_t modifierFlags) {
  int mask = 0;
  if (modifierFlags & platform::kModifierShift)
    mask |= kRimeShiftMask;
  if (modifierFlags & platform::kModifierControl)
    mask |= kRimeControlMask;
  if (modifierFlags & platform::kModifierOption)
    mask |= kRimeAltMask;
  return mask;
}

}  // namespace tolvane::frontend
