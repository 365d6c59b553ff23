#pragma once

// How one switch of a Rime schema reads in the menu: either a single toggle item ("启用繁体",
// on or off) or a submenu of its states titled with the switch and its current state
// ("标点：中文标点"). The wording comes from fixed rules over the state labels: known option
// names get fixed titles, off/on word pairs make a toggle, a common Chinese prefix of the labels
// becomes the title, one-character labels are spelt out. Pure; no shared state.

#include <cstddef>
#include <string>
#include <vector>

namespace tolvane::rime {

struct SwitchChoice {
  std::string option;  // UTF-8
  std::u16string title;
  bool selected = false;
};

// Consecutive menu entries of one switch.
struct SchemaSwitch {
  std::size_t group = 0;
  bool radio = false;  // a group of several named options
  std::vector<SwitchChoice> choices;
};

}  // namespace tolvane::rime

namespace tolvane::tsf {

// Wide strings hold one element per UTF-16 code unit, so texts convert back unchanged.
struct RimeOptionPresentation {
  std::wstring title;
  std::vector<std::wstring> labels;  // one per choice, same order
  std::size_t index = 0;             // a toggle's "on" choice (0 or 1)
  bool toggle = false;
};

// `optionName` is the option of the switch's first choice.
RimeOptionPresentation presentRimeOption(const rime::SchemaSwitch& schemaSwitch,
                                         const std::wstring& optionName);

// The conversions between the two string forms, unit for unit.
std::wstring WidenUnits(std::u16string_view text);
std::u16string NarrowUnits(std::wstring_view text);

}  // namespace tolvane::tsf
