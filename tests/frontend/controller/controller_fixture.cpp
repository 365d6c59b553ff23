#include "controller_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/menus/catalog_menu_source.h"

namespace tolvane::frontend::testing {
namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a temporary folder");
  return pattern;
}

// The skin and font libraries look for their folders in the data root of the environment: point
// it, and the home folder, at a private folder for the whole program.
class PrivateHome : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = freshFolder("tolvane-controller-home");
    setenv("HOME", home_.c_str(), 1);
    setenv("TOLVANE_TEST_CONFIG", (home_ / "config.txt").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

 private:
  fs::path home_;
};

[[maybe_unused]] ::testing::Environment* const kPrivateHome =
    ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace

std::vector<CandidateScreen> HeadlessCandidatePanel::screens() const {
  CandidateScreen screen;
  screen.frame = {0, 0, 1920, 1080};
  screen.visibleFrame = {0, 0, 1920, 1050};
  return {screen};
}

ControllerDataRoot::ControllerDataRoot() : path_(freshFolder("tolvane-controller")) {}

ControllerDataRoot::~ControllerDataRoot() {
  catalog::TLCatalog.reset();
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ControllerDataRoot::writeTable(const std::string& name, const std::string& rows) {
  const fs::path folder = path_ / "码表" / name;
  fs::create_directories(folder);
  std::ofstream(folder / (name + ".txt")) << rows;
}

catalog::TolvaneSchemaCatalog& ControllerDataRoot::makeCatalog(catalog::CatalogServices services) {
  catalog::TLCatalog = std::make_unique<catalog::TolvaneSchemaCatalog>(
      path_ / "码表", path_ / "no-model.bin", path_ / "config.txt", false, std::move(services));
  TLConfigureMenus(std::make_shared<CatalogMenuSource>([root = path_] { return root; }),
                   MenuServices{});
  return *catalog::TLCatalog;
}

TestController::TestController(ControllerServices services)
    : controller(std::make_unique<TolvaneInputController>(panel, std::move(services))) {}

}  // namespace tolvane::frontend::testing
