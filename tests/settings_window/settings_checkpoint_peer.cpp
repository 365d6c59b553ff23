// The settings window of another input-method process, for the checkpoint test: it edits a draft
// in the data root given as the first argument, checkpoints it when told to by the maintenance
// tool, says "ready" and then waits to be killed.

#include <unistd.h>

#include <iostream>

#include "settings_window_fixture.h"

namespace sw = tolvane::settings_window;

int main(int argc, char** argv) {
  if (argc < 2)
    return 2;
  tolvane::catalog::TolvaneSchemaCatalog catalog(
      std::filesystem::path(argv[1]) / "码表",
      std::filesystem::path(argv[1]) / "Models" / "model.bin",
      std::filesystem::path(argv[1]) / "config.txt", false);
  sw::testing::RecordingHost host;
  sw::SettingsWindowModel model(&catalog, host);
  model.reloadPreferences();
  model.draft().set("pageSize", 9);
  model.draft().setText("fontSize", "abc", false);
  model.draft().restoreShortcut("addWord");
  model.setSection(2);
  std::cout << (model.checkpointMaintenance() ? "ready" : "refused") << std::endl;
  while (true)
    ::pause();
}
