// A skin import that runs until it is killed, for the crash-kill test: it imports one SSF file
// into a data root's skin library again and again, and after each import that reported success
// appends the stored name it returned, one line, to a record file.
//
// Usage: skin_importer DATA_ROOT SKIN_FILE RECORD_FILE

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/random_uuid.h"
#include "skins/library/skin_library.h"

int main(int argc, char** argv) {
  if (argc != 4)
    return 64;
  const std::filesystem::path dataRoot = argv[1];
  tolvane::skin::TLConfigureSkinLibrary(
      {.bundleResources = [] { return std::filesystem::path(); },
       .dataRoot = [dataRoot] { return dataRoot; },
       .newUuid = [] { return tolvane::platform::RandomUuidString(); },
       .displayOrder = {}});
  const int record = open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (record < 0)
    return 1;
  for (;;) {
    tolvane::platform::Error error;
    const auto name = tolvane::skin::TLImportSkin(argv[2], &error);
    if (!name)
      return 2;
    const std::string line = *name + "\n";
    if (write(record, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return 3;
  }
}
