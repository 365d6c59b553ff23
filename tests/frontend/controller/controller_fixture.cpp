#include "controller_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>

#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/menus/catalog_menu_source.h"

namespace tolvane::frontend::testing {
namespace {

namespace fs = std::filesystem;

// The skin and font libraries look for their folders in the data root of the environment: point
// it, and the home folder, at a private folder for the whole program.
class PrivateHome : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<test_support::TemporaryFolder>();
    setenv("HOME", home_->path().c_str(), 1);
    setenv("TOLVANE_TEST_CONFIG", (home_->path() / "config.txt").c_str(), 1);
  }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<test_support::TemporaryFolder> home_;
};

[[maybe_unused]] ::testing::Environment* const kPrivateHome =
    ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace

std::vector<CandidateScreen> HeadlessCandidatePanel::screens() const {
  CandidateScreen screen;
  screen.frame = {0, 0, 1920, 1080};
  screen.visibleFrame = {0, 30, 1920, 1050};
  return {screen};
}

ControllerDataRoot::~ControllerDataRoot() {
  // The catalog made over the folder goes before the folder does.
  catalog::TLCatalog.reset();
}

void ControllerDataRoot::writeTable(const std::string& name, const std::string& rows) {
  const fs::path folder = path() / "码表" / name;
  fs::create_directories(folder);
  std::ofstream(folder / (name + ".txt")) << rows;
}

catalog::TolvaneSchemaCatalog& ControllerDataRoot::makeCatalog(catalog::CatalogServices services) {
  catalog::TLCatalog = std::make_unique<catalog::TolvaneSchemaCatalog>(
      path() / "码表", path() / "no-model.bin", path() / "config.txt", false, std::move(services));
  TLConfigureMenus(std::make_shared<CatalogMenuSource>([root = path()] { return root; }),
                   MenuServices{});
  return *catalog::TLCatalog;
}

TestController::TestController(ControllerServices services)
    : controller(std::make_unique<TolvaneInputController>(panel, std::move(services))) {}

}  // namespace tolvane::frontend::testing
