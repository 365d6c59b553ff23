/*
 * Turns the option entries of a Rime session into menu items and carries a picked item back to the
 * session. Neighbouring entries of one group form a switch, whose presentation decides between a
 * toggle and a submenu. Each item holds its choice as text, with a weak reference to the session
 * and the revision it was built from. When an item is picked, that session must still be the
 * installed one, and chooseOption checks the revision and looks the decoded choice up again among
 * the current entries.
 */
#include "frontend/rime_session/rime_switch_menu.h"

#include <charconv>

#include "frontend/rime_session/rime_session.h"
#include "platform/system_beep.h"
#include "platform/text/utf8.h"
#include "rime/rime_option_presentation.h"

namespace tolvane::frontend {
namespace {

using rime::RimeOptionEntry;

// Text that is not valid UTF-8 becomes empty, so a bad title does not stop the menu from being
// built.
std::u16string Utf16(const std::string& text) {
  return platform::DecodeStrictUtf8(text).value_or(std::u16string());
}

std::string MenuText(const std::wstring& text) {
  return platform::Utf8String(tsf::NarrowUnits(text));
}

rime::SchemaSwitch MakeSwitch(const std::vector<RimeOptionEntry>& entries, std::size_t start,
                              std::size_t end) {
  rime::SchemaSwitch schemaSwitch{entries[start].group, !entries[start].peers.empty(), {}};
  for (std::size_t i = start; i < end; ++i)
    schemaSwitch.choices.push_back(
        {entries[i].option, Utf16(entries[i].title), entries[i].selected});
  return schemaSwitch;
}

// What the items of one menu share. The weak pointer keeps an open menu from prolonging the
// session's life.
struct SwitchItems {
  std::weak_ptr<TolvaneDocumentSession> session;
  std::uint64_t revision = 0;
  bool enabled = false;

  MenuItem item(const std::string& title, const RimeOptionEntry& choice, bool on) const {
    MenuItem item = ActionItem(title, MenuAction::kChooseRimeOption,
                               "rime-switch/" + TLEncodeRimeOptionChoice(choice));
    item.represented = RimeSwitchChoice{TLEncodeRimeOptionChoice(choice), revision, session};
    item.on = on;
    item.enabled = enabled;
    return item;
  }
};

// A toggle is one item that flips the switch; any other switch is a submenu of its states.
void AddSwitch(Menu& menu, const std::vector<RimeOptionEntry>& entries, std::size_t start,
               std::size_t end, const SwitchItems& items) {
  const tsf::RimeOptionPresentation presentation = tsf::presentRimeOption(
      MakeSwitch(entries, start, end), tsf::WidenUnits(Utf16(entries[start].option)));
  if (presentation.toggle) {
    // presentation.index is the position of the "on" state within a pair: with start 4 and index
    // 1, on is entry 5 and off is entry 4. The item carries the state to change to, so it holds
    // off while on is selected.
    const RimeOptionEntry& on = entries[start + presentation.index];
    const RimeOptionEntry& off = entries[start + 1 - presentation.index];
    menu.items.push_back(
        items.item(MenuText(presentation.title), on.selected ? off : on, on.selected));
    return;
  }
  const MenuPointer submenu = AddSubmenu(menu, MenuText(presentation.title));
  for (std::size_t i = start; i < end; ++i) {
    submenu->items.push_back(
        items.item(MenuText(presentation.labels[i - start]), entries[i], entries[i].selected));
  }
}

}  // namespace

void TLPopulateRimeSwitches(Menu& menu, const std::shared_ptr<TolvaneDocumentSession>& installed,
                            bool engineReady) {
  const auto session = std::dynamic_pointer_cast<TolvaneRimeSession>(installed);
  std::vector<RimeOptionEntry> entries;
  if (session && engineReady)
    entries = session->optionChoices();
  if (entries.empty()) {
    MenuItem item = ActionItem(session && engineReady ? kNoRimeSwitches : kRimeSwitchesUnavailable,
                               MenuAction::kNone, "rime-switch/none");
    item.enabled = false;
    menu.items.push_back(std::move(item));
    return;
  }
  const SwitchItems items{session, session->revision(), session->active() && !session->blocked()};
  // Groups 0, 0, 1, 2, 2 give the ranges [0,2), [2,3) and [3,5). Entries of one group must be
  // adjacent, or the group would appear as several switches.
  for (std::size_t start = 0; start < entries.size();) {
    std::size_t end = start + 1;
    while (end < entries.size() && entries[end].group == entries[start].group)
      ++end;
    AddSwitch(menu, entries, start, end, items);
    start = end;
  }
}

void TLChooseRimeOption(const RimeSwitchChoice& choice,
                        const std::shared_ptr<TolvaneDocumentSession>& installed,
                        platform::TextClient* client, const RimeSwitchAlert& alert) {
  const auto session = std::dynamic_pointer_cast<TolvaneRimeSession>(installed);
  // A menu item can outlive its session; the weak pointer then yields null or a session other than
  // the installed one, and the choice is dropped without a beep.
  if (!session || choice.session.lock() != installed)
    return;
  const auto entry = TLDecodeRimeOptionChoice(choice.choice);
  const bool changed = entry && client && session->chooseOption(*entry, choice.revision, *client);
  const std::string& error = session->optionError();
  // A change can go through and still leave an error, so success needs both tests; the alert's
  // title tells the two cases apart.
  if (changed && error.empty())
    return;
  if (error.empty())
    platform::SystemBeep();
  else if (alert)
    alert(changed ? kRimeSwitchSavedFailedTitle : kRimeSwitchRefusedTitle, error);
}

// "<group>:<0 or 1>:<option>"; the option name is the rest, whatever it holds.
std::string TLEncodeRimeOptionChoice(const RimeOptionEntry& entry) {
  return std::to_string(entry.group) + (entry.value ? ":1:" : ":0:") + entry.option;
}

std::optional<RimeOptionEntry> TLDecodeRimeOptionChoice(const std::string& text) {
  RimeOptionEntry entry;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [rest, error] = std::from_chars(begin, end, entry.group);
  // The length test comes before rest[0] to rest[2] are read. "2:1:a:b" gives group 2, value true
  // and option "a:b"; "2:1:" passes here but is refused below for its empty name.
  if (error != std::errc() || end - rest < 3 || rest[0] != ':' || rest[2] != ':' ||
      (rest[1] != '0' && rest[1] != '1'))
    return std::nullopt;
  entry.value = rest[1] == '1';
  entry.option.assign(rest + 3, end);
  if (entry.option.empty())
    return std::nullopt;
  return entry;
}

}  // namespace tolvane::frontend
