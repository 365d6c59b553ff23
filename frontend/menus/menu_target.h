#pragma once

// What the menus need of the input controller: the state they read when a menu is built and the
// controller operations their actions call. The input controller's ControllerMenus implements it;
// menu items hold their target weakly, so a menu that outlives its controller does nothing. A
// controller usually hands out `std::shared_ptr<MenuTarget>(this, [](MenuTarget*) {})`, dropped on
// close.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frontend/menus/menu_model.h"
#include "skins/prepare/prepared_skin.h"

namespace tolvane::platform {
class TextClient;
}

namespace tolvane::frontend {

class TLSkinMenuPreview;

// Work the menus started that must not run twice: the controller owns one, the menu actions
// set and clear it.
struct MenuTaskState {
  bool exportingTable = false;   // a table export is running
  bool importingNative = false;  // a native-schema import is running, from its folder dialog on
};

// What the menus read of the installed session.
struct MenuSessionState {
  bool installed = false;
  bool active = false;
  bool blocked = false;
  bool sentence = false;  // a TolvaneSentenceSession
  std::u16string raw;
  std::u16string recentCommittedText;
};

class MenuTarget {
 public:
  virtual ~MenuTarget() = default;

  // The weak handle items keep of this target.
  virtual std::weak_ptr<MenuTarget> menuTargetHandle() = 0;

  // Controller state (`_schemeName`, `_session`, `_documentActive`, `_documentClient`).
  virtual const std::string& schemeName() const = 0;
  virtual MenuSessionState sessionState() const = 0;
  virtual bool documentActive() const = 0;
  virtual platform::TextClient* documentClient() const = 0;
  virtual bool candidatePanelVisible() const = 0;
  virtual MenuTaskState& menuTasks() = 0;

  // Controller operations the menu actions invoke.
  virtual void chooseScheme(const std::string& name) = 0;
  virtual void refreshPanel() = 0;
  virtual void cancelRecentSwitch() = 0;
  // Cancels the session's modifier gesture (a pending Shift tap).
  virtual void cancelModifierGesture() = 0;
  // Resets the candidate wheel accumulator to zeros.
  virtual void resetCandidateWheel() = 0;
  // Fills the "Rime方案开关" submenu; comes with the Rime session.
  virtual void populateRimeSwitches(Menu& menu) = 0;
  // Chooses a switch of the current Rime schema; comes with the Rime session.
  virtual void chooseRimeOption(const RimeSwitchChoice& choice) = 0;
  // Undoes the last sentence learning; `completion` gets the outcome's message on the main
  // thread. False, and nothing started, unless the installed session is a sentence session that
  // can undo.
  virtual bool undoLastLearning(std::function<void(const std::string& message)> completion) = 0;
  // Whether `session` is the installed session and a Rime session.
  virtual bool isInstalledRimeSession(const std::weak_ptr<TolvaneDocumentSession>& session) = 0;
  // Asks the installed Rime session to unlearn a candidate of the page it drew at `revision`;
  // false when refused.
  virtual bool requestRimeCandidateDeletion(std::size_t index, std::uint64_t revision) = 0;

  // The live preview in the candidate window: shows `name` (no name ends the preview of
  // `owner`); true when the candidate window shows it.
  virtual bool previewFromMenu(const TLSkinMenuPreview* owner,
                               const std::optional<std::string>& name, bool builtin,
                               skin::PreparedSkinPointer prepared) = 0;
  virtual void endMenuPreview() = 0;
};

// The controller whose document is active (`activeCandidateController`): set on activation,
// cleared on deactivation and close when it still names that controller.
void TLSetActiveCandidateController(std::weak_ptr<MenuTarget> controller);
void TLClearActiveCandidateController(const MenuTarget* controller);
std::shared_ptr<MenuTarget> TLActiveCandidateController();

}  // namespace tolvane::frontend
