#pragma once

// Test support for the input controller: a candidate window without a display, and a data root
// in a temporary folder whose small tables the process-wide catalog serves.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/schema_catalog/catalog_services.h"
#include "frontend/controller/input_controller.h"
#include "frontend/panel/candidate_panel_window.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::frontend::testing {

// A candidate window that only remembers what it was told.
class HeadlessCandidatePanel : public CandidatePanelWindow {
 public:
  PointRect frame() const override { return frame_; }
  double backingScale() const override { return 1; }
  bool isVisible() const override { return visible_; }
  void setFrame(const PointRect& frame) override { frame_ = frame; }
  void displayIfNeeded() override {}
  bool contentFollowsFrame() const override { return true; }
  void freezeContent() override {}
  void refreshContent(bool) override {}
  void thawContent() override {}

  void setContentView(CandidateContentView* view) override { content_ = view; }
  CandidateContentView* contentView() const override { return content_; }
  void setCandidateButtons(std::vector<TolvaneCandidateButton> buttons) override {
    buttons_ = std::move(buttons);
  }
  const std::vector<TolvaneCandidateButton>& candidateButtons() const override { return buttons_; }
  void setContentSize(const PointSize& size) override {
    frame_.width = size.width;
    frame_.height = size.height;
  }
  void setFrameOrigin(const PointLocation& origin) override {
    frame_.x = origin.x;
    frame_.y = origin.y;
  }
  void orderFront() override { visible_ = true; }
  void orderOut() override { visible_ = false; }
  void constrainViewport(const PointRect&, double) override {}
  double scrollOffset() const override { return 0; }
  bool scrolled() const override { return false; }
  void unwrapViewport() override {}
  void scrollRectToVisible(const PointRect&) override {}
  std::vector<CandidateScreen> screens() const override;

 private:
  PointRect frame_;
  bool visible_ = false;
  CandidateContentView* content_ = nullptr;
  std::vector<TolvaneCandidateButton> buttons_;
};

// A data root in a fresh temporary folder: "码表" with one folder per table written, and the
// settings file beside it. Making the catalog stores it in catalog::TLCatalog; destruction
// releases it and removes the folder.
class ControllerDataRoot {
 public:
  ControllerDataRoot() = default;
  ~ControllerDataRoot();

  // Rows "code word weight", one per line.
  void writeTable(const std::string& name, const std::string& rows);
  catalog::TolvaneSchemaCatalog& makeCatalog(catalog::CatalogServices services = {});
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  test_support::TemporaryFolder folder_;
};

// A controller over a headless window; the window stays reachable.
struct TestController {
  std::shared_ptr<HeadlessCandidatePanel> panel = std::make_shared<HeadlessCandidatePanel>();
  std::unique_ptr<TolvaneInputController> controller;

  explicit TestController(ControllerServices services = {});
  TolvaneInputController* operator->() const { return controller.get(); }
};

}  // namespace tolvane::frontend::testing
