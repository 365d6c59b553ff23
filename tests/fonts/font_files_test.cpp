/*
 * Exercises import, archiving, restoring and export of font packages against a temporary library
 * on disk. Source files sit outside the library, so listing the library folder shows exactly what
 * an operation left there. Single operations report through a return value and an error object,
 * while the batch calls hand their results to a callback that the test waits for by running the
 * main loop.
 */
#include "fonts/files/font_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "catalog/font_names/stored_font_name.h"
#include "font_fixture.h"
#include "fonts/library/font_library.h"
#include "fonts/resolution/font_resolution.h"
#include "platform/main_loop.h"

namespace tolvane::fonts {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FontFolders;

// Source files in a folder of their own beside the data root.
struct Sources {
  // The folder lies under the fixture's root, so the fixture has to be created first and outlive
  // this object.
  explicit Sources(const FontFolders& folders) : folder(folders.root() / "sources") {
    fs::create_directories(folder);
  }
  fs::path copy(const fs::path& from, const std::string& name) const {
    // Without an overwrite option this throws if the target exists, so a test must give each copy
    // its own name.
    fs::copy_file(from, folder / name);
    return folder / name;
  }
  fs::path write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder / name;
  }
  fs::path sized(const std::string& name, std::uintmax_t size) const {
    write(name, "");
    // Extends the empty file with zero bytes, which gives a file of an exact size without writing
    // its contents.
    fs::resize_file(folder / name, size);
    return folder / name;
  }
  fs::path folder;
};

// A folder that cannot be opened gives an empty list instead of an exception. Directory order is
// unspecified, so the names are sorted before they are compared.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An empty result means the import succeeded, so an expected refusal that did not happen shows up
// as a mismatch with "".
std::string ImportError(const fs::path& file) {
  platform::Error error;
  std::optional<std::string> name = TLImportFont(file, &error);
  return name ? "" : error.message;
}

TEST(FontFiles, ImportRefusesWhatIsNotAFontAndLeavesNothing) {
  FontFolders folders;
  Sources sources(folders);
  std::string collection;
  {
    std::ifstream in(test::kMicroHeiCollection, std::ios::binary);
    collection.assign(std::istreambuf_iterator<char>(in), {});
    // The face count of a collection is a big-endian 32-bit number in bytes 8 to 11, so this
    // changes its lowest byte.
    collection[11] = 3;  // the header claims three faces, the file has two
  }
  const std::string kSize = "请选择不超过 64 MiB 的 TTF、OTF、TTC 或 OTC 文件。";
  const std::string kParse = "字体文件无法解析，未导入。";
  // The size limit is inclusive: a file of exactly the maximum gets as far as the parser and fails
  // there, one byte more is refused for its size. A missing file, a folder and an unsupported
  // extension get the same message as an oversized file.
  struct Case {
    fs::path file;
    std::string message;
  } cases[] = {
      {sources.write("corrupt.ttf", "not a font at all"), kParse},
      {sources.write("claims.ttc", collection), kParse},
      {sources.copy(test::kDejaVuSans, "font.woff"), kSize},
      {sources.sized("exact.ttf", catalog::kMaxFontFileBytes), kParse},
      {sources.sized("over.ttf", catalog::kMaxFontFileBytes + 1), kSize},
      {sources.folder / "missing.ttf", kSize},
      {sources.folder, kSize},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImportError(c.file), c.message) << c.file;
  EXPECT_TRUE(Entries(folders.fonts()).empty());
}

TEST(FontFiles, ImportCopiesTheLicencesBesideTheSource) {
  FontFolders folders;
  Sources sources(folders);
  // The upper-case extension is accepted, and the file keeps its spelling in the library.
  const fs::path font = sources.copy(test::kDejaVuSans, "Sans.TTF");
  sources.write("OFL.txt", "ofl");
  sources.write("LICENSE.txt", "licence");
  platform::Error error;
  std::optional<std::string> name = TLImportFont(font, &error);
  ASSERT_TRUE(name) << error.message;
  std::optional<catalog::ImportedFontName> parts = catalog::ParseImportedFontName(*name);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->file, "Sans.TTF");
  EXPECT_EQ(Entries(folders.fonts()), std::vector<std::string>{parts->folder});
  EXPECT_EQ(Entries(folders.fonts() / parts->folder),
            (std::vector<std::string>{"LICENSE.txt", "OFL.txt", "Sans.TTF"}));
  EXPECT_EQ(TLFontFromStoredName(*name, 12)->descriptor.family, "DejaVu Sans");

  std::optional<std::string> hei =
      TLImportFont(sources.copy(test::kMicroHeiCollection, "hei.ttc"), &error);
  ASSERT_TRUE(hei);
  // The name of an imported collection ends in a face index, starting with face 0.
  EXPECT_TRUE(hei->ends_with("/hei.ttc/0"));
}

TEST(FontFiles, ArchiveAndRestoreKeepTheName) {
  FontFolders folders;
  // Places the file directly under a known UUID, so the archive's path and names can be written
  // out below. The suffix selects the second face.
  const std::string name =
      folders.imported(test::kMicroHeiCollection, test::kUuidA, "m.ttc") + "/1";
  platform::Error error;
  ASSERT_TRUE(TLSetFontArchived(name, true, &error)) << error.message;
  EXPECT_FALSE(TLFontFromStoredName(name, 12));
  // The list names the file without a face index, since the folder is archived as a whole and not
  // one face.
  EXPECT_EQ(TLArchivedFontNames(), std::vector<std::string>{"@font/" + test::kUuidA + "/m.ttc"});
  // The folder has already left the library, so archiving it again finds nothing to move.
  EXPECT_FALSE(TLSetFontArchived(name, true, &error));
  EXPECT_EQ(error.message, "字体包不存在或不是普通文件夹。");

  ASSERT_TRUE(TLSetFontArchived(name, false, &error)) << error.message;
  EXPECT_EQ(TLFontFromStoredName(name, 12)->descriptor.postscriptName, "WenQuanYiMicroHeiMono");
  EXPECT_TRUE(TLArchivedFontNames().empty());

  // A restore never replaces a folder of the same UUID in the library.
  ASSERT_TRUE(TLSetFontArchived(name, true, &error));
  // Recreates the UUID folder in the library with another file in it. The refused restore must
  // leave the archived copy where it is.
  folders.put(test::kDejaVuSans, fs::path(test::kUuidA) / "other.ttf");
  EXPECT_FALSE(TLSetFontArchived(name, false, &error));
  EXPECT_TRUE(fs::exists(folders.dataRoot() / "ArchivedFonts" / test::kUuidA / "m.ttc"));

  EXPECT_FALSE(TLSetFontArchived("#DejaVuSans", true, &error));
  EXPECT_EQ(error.message, "只能移除或恢复个人导入字体。");
}

TEST(FontFiles, ExportWritesOnePackageOutsideTheLibrary) {
  FontFolders folders;
  const std::string hei = folders.imported(test::kMicroHeiCollection, test::kUuidA, "m.ttc");
  // Only the font and its licence belong in the package, so this file must be missing from the
  // export.
  std::ofstream(folders.fonts() / test::kUuidA / "notes.txt") << "not a licence";
  std::ofstream(folders.fonts() / test::kUuidA / "LICENSE") << "licence";
  const fs::path out = folders.root() / "out";
  fs::create_directories(out);
  platform::Error error;
  std::optional<fs::path> package = TLExportFontPackage(hei + "/1", out, &error);
  ASSERT_TRUE(package) << error.message;
  EXPECT_TRUE(package->filename().string().starts_with("m-"));
  EXPECT_EQ(Entries(*package), (std::vector<std::string>{"LICENSE", "m.ttc"}));
  EXPECT_EQ(Entries(out), std::vector<std::string>{package->filename().string()});

  const std::string kRefused = "请选择字体库之外的导出文件夹；仅支持导出已导入的字体。";
  // The refusals cover destinations in the library or below it, names that are not imported fonts,
  // a name carrying variations, and a destination that does not exist.
  struct Case {
    std::string name;
    fs::path destination;
  } cases[] = {
      {hei, folders.fonts()},
      {hei, folders.fonts() / test::kUuidA},
      {"#DejaVuSans", out},
      {"DejaVu Sans", out},
      {*catalog::TLFontWithVariations(hei, {{"2003265652", 700}}), out},
      {hei, out / "missing"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(TLExportFontPackage(c.name, c.destination, &error)) << c.name;
    EXPECT_EQ(error.message, kRefused) << c.name;
  }
  EXPECT_EQ(Entries(out).size(), 1u);
}

TEST(FontFiles, BatchesKeepTheirLimitsAndProgress) {
  FontFolders folders;
  Sources sources(folders);
  std::vector<fs::path> files;
  for (int i = 0; i < 4; ++i)
    files.push_back(sources.copy(test::kDejaVuSans, "f" + std::to_string(i) + ".ttf"));
  files.push_back(sources.write("bad.ttf", "bad"));

  std::optional<std::vector<FontImportResult>> results;
  // Captures results by reference, so that variable has to live until the main loop has delivered
  // the callback.
  auto collect = [&](std::vector<FontImportResult> r) { results = std::move(r); };
  // One file over the limit refuses the whole batch: a single result carries the error and nothing
  // is imported.
  TLImportFonts(std::vector<fs::path>(129, files[0]), nullptr, collect);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return results.has_value(); }, 10s));
  ASSERT_EQ(results->size(), 1u);
  EXPECT_EQ(results->front().error, "一次最多导入 128 份字体。");
  EXPECT_TRUE(Entries(folders.fonts()).empty());

  // Without the reset, the wait below would end at once on the previous batch's results.
  results.reset();
  TLImportFonts(
      files, [](std::uint64_t done, std::uint64_t) { return done < 2; }, collect);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return results.has_value(); }, 10s));
  ASSERT_EQ(results->size(), 2u);
  EXPECT_EQ((*results)[1].source, "f1.ttf");
  EXPECT_TRUE((*results)[1].identifier);

  results.reset();
  // The bad file comes first to show that one failure does not end the batch.
  TLImportFonts({files[4], files[2]}, nullptr, collect);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return results.has_value(); }, 10s));
  ASSERT_EQ(results->size(), 2u);
  EXPECT_EQ((*results)[0].error, "字体文件无法解析，未导入。");
  EXPECT_TRUE((*results)[1].identifier);
  // Two folders from the stopped batch and one from this batch make three.
  EXPECT_EQ(Entries(folders.fonts()).size(), 3u);

  const std::string hei = folders.imported(test::kMicroHeiCollection, test::kUuidA, "m.ttc");
  const fs::path out = folders.root() / "out";
  fs::create_directories(out);
  std::optional<std::vector<FontExportResult>> exported;
  // Both faces live in one file, so the second reuses the package written for the first. The
  // unknown name fails alone, and the output folder holds one package.
  TLExportFontPackages({hei + "/0", hei + "/1", "#Nope"}, out, nullptr,
                       [&](std::vector<FontExportResult> r) { exported = std::move(r); });
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return exported.has_value(); }, 10s));
  ASSERT_EQ(exported->size(), 3u);
  EXPECT_FALSE((*exported)[0].reused);
  EXPECT_TRUE((*exported)[1].reused);
  EXPECT_EQ((*exported)[1].url, (*exported)[0].url);
  EXPECT_TRUE((*exported)[2].error);
  EXPECT_EQ(Entries(out).size(), 1u);
}

}  // namespace
}  // namespace tolvane::fonts
