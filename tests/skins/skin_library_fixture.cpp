/*
 * Points the process-wide skin library at folders inside a temporary one for as long as a
 * LibraryFolders object lives; the bus address it sets stays in the environment afterwards.
 */
#include "skin_library_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "prepare_fixture.h"
#include "skins/library/skin_library.h"

namespace tolvane::skin::test {

LibraryFolders::LibraryFolders(const std::string& busAddress)
    : resources_(folder_.path() / "Tolvane.app/Contents/Resources"),
      dataRoot_(folder_.path() / "data") {
  std::filesystem::create_directories(resources_ / "Skins");
  std::filesystem::create_directories(dataRoot_);
  // Never the user's bus: without a private one the notices go nowhere.
  const std::string address =
      busAddress.empty() ? "unix:path=" + (folder_.path() / "no-bus").string() : busAddress;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // Copies of the closure share this counter, so the numbering carries on between calls. The
  // increment comes first, so the first identifier is number 1.
  auto counter = std::make_shared<int>(0);
  TLConfigureSkinLibrary({[r = resources_] { return r; }, [d = dataRoot_] { return d; },
                          [counter] { return numberedUuid(++*counter); }, nullptr});
}

LibraryFolders::~LibraryFolders() {
  // This body runs before the members are destroyed, so the configuration is replaced first.
  TLConfigureSkinLibrary({});
}

std::string numberedUuid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08d-0000-4000-8000-000000000000", n);
  return text;
}

Bytes validSkin() {
  return zipSkin(kMinimalIni, {{"bg.png", solidPng(4, 4, 0x808080FF)}});
}

}  // namespace tolvane::skin::test
