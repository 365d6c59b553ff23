#pragma once

// The "Rime方案开关" submenu of the product menu: the switches of the installed Rime session's
// schema, each as one toggle item or as a submenu of its states, and the action of its items.
// The controller implements its MenuTarget members with these two functions. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frontend/menus/menu_model.h"
#include "rime/rime_option_switches.h"

namespace tolvane::platform {
class TextClient;
}

namespace tolvane::frontend {

class TolvaneDocumentSession;

inline constexpr char kNoRimeSwitches[] = "当前方案没有可调整的开关";
inline constexpr char kRimeSwitchesUnavailable[] = "方案选项暂不可用，请检查后台与部署";
inline constexpr char kRimeSwitchSavedFailedTitle[] = "Rime 开关已切换，保存失败";
inline constexpr char kRimeSwitchRefusedTitle[] = "Rime 开关未切换";

// Shows an alert (title, message).
using RimeSwitchAlert = std::function<void(const std::string& title, const std::string& message)>;

// Fills `menu` with the switches of `installed` when it is a Rime session and `engineReady`;
// otherwise one disabled explanatory item.
void TLPopulateRimeSwitches(Menu& menu, const std::shared_ptr<TolvaneDocumentSession>& installed,
                            bool engineReady);

// The action of a switch item: applies the choice when `installed` is the session that offered
// it, for `client`; alerts with the option error, or beeps when refused without one. The caller
// repaints the candidate panel afterwards in every case.
void TLChooseRimeOption(const RimeSwitchChoice& choice,
                        const std::shared_ptr<TolvaneDocumentSession>& installed,
                        platform::TextClient* client, const RimeSwitchAlert& alert);

// The text a menu item carries for an entry, and back (group, value and option name).
std::string TLEncodeRimeOptionChoice(const rime::RimeOptionEntry& entry);
std::optional<rime::RimeOptionEntry> TLDecodeRimeOptionChoice(const std::string& text);

}  // namespace tolvane::frontend
