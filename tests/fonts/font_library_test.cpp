/*
 * Checks what the font library lists and announces, with real font files in a temporary data root.
 * One test compares the listed names; the others count local notices through an observer while
 * files change on disk or a change is published directly. A change on disk is noticed while the
 * main loop runs, whereas the direct calls have posted by the time they return.
 */
#include "fonts/library/font_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "catalog/font_names/stored_font_name.h"
#include "font_fixture.h"
#include "fonts/resolution/font_resolution.h"
#include "platform/main_loop.h"
#include "platform/notification_center.h"

namespace tolvane::fonts {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FontFolders;

TEST(FontLibrary, ListsLooseFacesOnceAndEveryCollectionFace) {
  FontFolders folders;
  folders.put(test::kDejaVuSans, "dejavu.ttf");
  folders.put(test::kWenKai, std::string(catalog::kDefaultFontFile));
  // A collection is listed face by face, so m.ttc gives two names, ending in /0 and /1. The
  // upper-case extension of s.TTF below must be accepted too.
  const std::string hei = folders.imported(test::kMicroHeiCollection, test::kUuidA, "m.ttc");
  const std::string sans = folders.imported(test::kDejaVuSans, test::kUuidB, "s.TTF");
  // Neither this folder nor the next is named by a bare UUID, so their fonts stay out of the list,
  // as does the default font file.
  folders.put(test::kDejaVuSans, ".import-" + test::kUuidA + "/hidden.ttf");
  folders.put(test::kDejaVuSans, "not-a-uuid/x.ttf");
  std::vector<std::string> expected = {"#DejaVu Sans", hei + "/0", hei + "/1", sans};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TLImportedFontNames(), expected);
}

TEST(FontLibrary, ADroppedFontIsNoticedOnceAndEmptiesTheCaches) {
  FontFolders folders;
  fs::create_directories(folders.dataRoot() / "码表");
  int notices = 0;
  platform::ObserverToken token = platform::NotificationCenter::Default().AddObserver(
      TLFontLibraryDidChangeNotification, nullptr,
      [&](const platform::Notification&) { ++notices; });
  TLObserveFontLibrary();  // the baseline announces nothing
  EXPECT_EQ(notices, 0);
  // This lookup runs while the folder is empty, so the success after the drop shows that the
  // earlier result was not kept.
  EXPECT_FALSE(TLFontFromStoredName("#DejaVuSans", 12));

  folders.put(test::kDejaVuSans, "dropped.ttf");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return notices > 0; }, 10s));
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(TLFontFromStoredName("#DejaVuSans", 12));  // the loose-font map was rebuilt

  fs::remove(folders.fonts() / "dropped.ttf");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return notices > 1; }, 10s));
  EXPECT_FALSE(TLFontFromStoredName("#DejaVuSans", 12));
  EXPECT_TRUE(TLImportedFontNames().empty());
}

TEST(FontLibrary, OwnChangesPostTheLocalNotice) {
  FontFolders folders;
  int notices = 0;
  platform::ObserverToken token = platform::NotificationCenter::Default().AddObserver(
      TLFontLibraryDidChangeNotification, nullptr,
      [&](const platform::Notification&) { ++notices; });
  PublishFontLibraryChange();
  EXPECT_EQ(notices, 1);
  TLInvalidateFontLibrary();
  EXPECT_EQ(notices, 2);
}

}  // namespace
}  // namespace tolvane::fonts
