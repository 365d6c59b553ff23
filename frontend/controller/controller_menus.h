#pragma once

// The controller's side of the menus: the target the menu actions act on, the desktop's input
// menu of the document, and the menu actions the controller starts itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/menus/menu_target.h"

namespace tolvane::frontend {

struct ControllerParts;

// Shows an alert through the menus' services, after the key or click that caused it is answered.
void AlertLater(std::string title, std::string message);

class ControllerMenus : public MenuTarget {
 public:
  explicit ControllerMenus(ControllerParts& parts);

  // Publishes the desktop's input menu for the document; a menu that cannot be built is skipped.
  void publishInputMenu();
  void menuItemActivated(std::string_view key, platform::TextClient& client);
  // The menu's "加词" action: the selected word when nothing is typed, and the recent commits.
  void addUserWord();
  // The menu action kDeleteRimeCandidateLearning for the installed session; beeps when refused.
  void deleteRimeCandidateLearning(std::size_t index, std::uint64_t revision);
  // Menus still shown then act on nothing.
  void releaseHandle() { handle_.reset(); }

  // MenuTarget.
  std::weak_ptr<MenuTarget> menuTargetHandle() override { return handle_; }
  const std::string& schemeName() const override;
  MenuSessionState sessionState() const override;
  bool documentActive() const override;
  platform::TextClient* documentClient() const override;
  bool candidatePanelVisible() const override;
  MenuTaskState& menuTasks() override { return tasks_; }
  void chooseScheme(const std::string& name) override;
  void refreshPanel() override;
  void cancelRecentSwitch() override;
  void cancelModifierGesture() override;
  void resetCandidateWheel() override;
  void populateRimeSwitches(Menu& menu) override;
  void chooseRimeOption(const RimeSwitchChoice& choice) override;
  bool undoLastLearning(std::function<void(const std::string& message)> completion) override;
  bool isInstalledRimeSession(const std::weak_ptr<TolvaneDocumentSession>& session) override;
  bool requestRimeCandidateDeletion(std::size_t index, std::uint64_t revision) override;
  bool previewFromMenu(const TLSkinMenuPreview* owner, const std::optional<std::string>& name,
                       bool builtin, skin::PreparedSkinPointer prepared) override;
  void endMenuPreview() override;

 private:
  ControllerParts& parts_;
  std::shared_ptr<MenuTarget> handle_;
  MenuTaskState tasks_;
};

}  // namespace tolvane::frontend
