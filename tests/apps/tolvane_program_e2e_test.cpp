// The program as its users and tools run it: every command-line mode with its exit status and
// output, management URLs through the desktop's default folder handler, the hand-over of a
// second --settings to the running copy, and a table code typed with xdotool into a GTK window
// through the private IBus daemon of scripts/run.
//
// Run outside a session, each test starts itself again through scripts/run, which gives it a
// private display, bus and IBus daemon with Tolvane started and selected.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "platform/user_folders.h"
#include "platform_fixture.h"
#include "program_session_fixture.h"
#include "table_words_fixture.h"
#include "tests/support/home_folders.h"

extern char** environ;

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::ReadText;
using platform::testing::TempDir;
using platform::testing::WriteText;
using testing::EntryWindow;
using testing::Environment;
using testing::InsideSession;
using testing::Outcome;
using testing::PressKeys;
using testing::RunProgram;
using testing::SelectedSchema;
using testing::Xdotool;
std::string hexPayload(const std::u16string& text) {
  std::string hex;
  for (const char16_t unit : text) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04x", static_cast<unsigned>(unit));
    hex += digits;
  }
  return hex;
}

fs::path bundleResources() {
  return TOLVANE_BUNDLE_RESOURCES;
}

class ProgramE2E : public ::testing::Test {
 protected:
  // Outside the session: runs this very test again inside one and reports its result.
  bool rerunInsideSession() { return testing::RerunInsideSession(temp_.path()); }

  // A folder handler of the desktop that records what it was asked to open.
  Environment recordingFolderHandler() {
    const fs::path data = temp_.path() / "xdg-data", config = temp_.path() / "xdg-config";
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    const fs::path recorder = temp_.path() / "recorder";
    WriteText(recorder, "#!/bin/sh\necho \"$1\" >> \"" + opened().string() + "\"\n");
    fs::permissions(recorder, fs::perms::owner_all);
    WriteText(data / "applications/tolvane-test-folders.desktop",
              "[Desktop Entry]\nType=Application\nName=Folders\nNoDisplay=true\nExec=" +
                  recorder.string() + " %u\nMimeType=inode/directory;\n");
    WriteText(config / "mimeapps.list",
              "[Default Applications]\ninode/directory=tolvane-test-folders.desktop\n");
    return {{"XDG_DATA_HOME", data.string()}, {"XDG_CONFIG_HOME", config.string()}};
  }
  fs::path opened() const { return temp_.path() / "opened.log"; }
  std::string folderURI(const fs::path& folder) const { return "file://" + folder.string(); }

  // Waits for the folder handler (started apart from the program) to have written a line
  // naming `folder` itself, not a folder inside it.
  ::testing::AssertionResult folderOpened(const fs::path& folder) {
    const auto written = [&] {
      std::istringstream lines(ReadText(opened()));
      for (std::string line; std::getline(lines, line);)
        if (line == folder.string() || line == folderURI(folder))
          return true;
      return false;
    };
    if (platform::RunMainLoopUntil(written, 10s))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "opened: " << ReadText(opened());
  }

  // A copy of the bundle at another path, its resources shared with the built one.
  fs::path copyBundle(const std::string& info) {
    const fs::path bundle =
        fs::path(TOLVANE_E2E_BUILD_DIR) / "e2e-bundles" / (std::to_string(getpid()) + ".app");
    fs::remove_all(bundle);
    fs::create_directories(bundle / "Contents/MacOS");
    fs::create_directories(bundle / "Contents/Resources");
    std::error_code linked;
    fs::create_hard_link(TOLVANE_PROGRAM, bundle / "Contents/MacOS/Tolvane", linked);
    if (linked)
      fs::copy_file(TOLVANE_PROGRAM, bundle / "Contents/MacOS/Tolvane");
    const fs::path built = fs::path(TOLVANE_PROGRAM).parent_path().parent_path();
    if (fs::exists(built / "Frameworks"))
      fs::create_directory_symlink(built / "Frameworks", bundle / "Contents/Frameworks");
    WriteText(bundle / "Contents/Info.plist", info);
    copies_.push_back(bundle);
    return bundle;
  }
  // Runs a copy of the bundle with `info`, the built-in `tables` and, when given, a five-gram
  // model of the bytes `model`, with the one `option`.
  Outcome runBundleCopy(const std::string& info, const std::vector<std::string>& tables,
                        const char* model, const char* option) {
    const fs::path bundle = copyBundle(info);
    for (const std::string& table : tables) {
      fs::create_directories(bundle / "Contents/Resources/Tables");
      fs::create_directory_symlink(bundleResources() / "Tables" / table,
                                   bundle / "Contents/Resources/Tables" / table);
    }
    if (model) {
      fs::create_directories(bundle / "Contents/Resources/Models");
      WriteText(bundle / "Contents/Resources/Models/sentence-fivegram-mobile.bin", model);
    }
    return RunProgram({(bundle / "Contents/MacOS/Tolvane").string(), option}, dataIn("data"));
  }

  static std::string infoDeclaring(const std::string& controller) {
    std::string text = ReadText(bundleResources().parent_path() / "Info.plist");
    return std::regex_replace(text, std::regex("<string>TolvaneInputController</string>"),
                              "<string>" + controller + "</string>");
  }
  ~ProgramE2E() override {
    for (const fs::path& copy : copies_)
      fs::remove_all(copy);
  }

  Environment dataIn(const std::string& name) const {
    return {{"HOME", temp_.path().string()},
            {"TOLVANE_TEST_CONFIG", (temp_.path() / name / "config.txt").string()}};
  }
  static Environment joined(Environment a, const Environment& b) {
    for (const auto& [name, value] : b)
      a[name] = value;
    return a;
  }

  TempDir temp_;
  std::vector<fs::path> copies_;
};

const char kUnsupported[] =
    "Tolvane: unsupported arguments; use --help. No input-method service started.\n";

TEST_F(ProgramE2E, OneShotModesAnswerOnTheirStreamsWithTheirStatus) {
  if (rerunInsideSession())
    return;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // a regular expression for the whole of standard output
    std::string err;  // the whole of standard error
  };
  const std::string help =
      "Tolvane (栖桐输入法)\n"
      "  --uri URL           Open a supported tolvane management URL\n"
      "  --settings          Open settings\n"
      "  --support           Open skin resources / author support\n"
      "  --manual, --show-help Open the input method manual\n"
      "  --verify-resources  Verify bundled schemas/model\n"
      "  --verify-controller Verify controller declaration\n"
      "No arguments: run the IBus input-method service.\n";
  const std::vector<Case> cases = {
      {{"--help"}, 0, std::regex_replace(help, std::regex(R"([.+/()\-\\])"), R"(\$&)"), ""},
      {{"--help", "--help"}, 64, "", kUnsupported},
      {{"--settings", "now"}, 64, "", kUnsupported},
      {{"--manual", "--support"}, 64, "", kUnsupported},
      {{"-h"}, 64, "", kUnsupported},
      {{"--uri"}, 64, "", kUnsupported},
      {{"--prepare-data"}, 64, "", kUnsupported},
      {{"--uri", "tolvane://settings"}, 64, "", kUnsupported},
      {{"--uri", "tolvane://manual/extra"}, 64, "", kUnsupported},
      {{"--uri", "https://example.org/"}, 64, "", kUnsupported},
      {{"--verify-controller"},
       0,
       R"(InputMethodKit controller and bundle declaration verified \(no service registration\)\n)",
       ""},
      {{"--verify-resources"},
       0,
       R"(Six bundled schemas verified; default: [1-9][0-9]* codes\n)",
       ""},
      // The selected schema of a new data root is "桐码单字"; another one's folder is refused.
      {{"--uri", "tolvane://native-folder/" + hexPayload(u"native:五笔86")},
       64,
       "",
       "Tolvane: requested schema is unavailable.\n"},
      {{"--uri", "tolvane://export-table/" + hexPayload(u"native:没有这个方案")},
       64,
       "",
       "Tolvane: requested schema is unavailable.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{TOLVANE_PROGRAM};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = RunProgram(arguments, dataIn("data"));
    const std::string shown = c.arguments.empty() ? "" : c.arguments.front();
    EXPECT_EQ(outcome.status, c.status) << shown << outcome.err;
    EXPECT_TRUE(std::regex_match(outcome.out, std::regex(c.out))) << shown << ": " << outcome.out;
    EXPECT_EQ(outcome.err, c.err) << shown;
  }
}

TEST_F(ProgramE2E, PrepareDataMakesAFolderADataRootAndNothingElse) {
  const fs::path folder = temp_.path() / "prepared";
  const Outcome made =
      RunProgram({TOLVANE_PROGRAM, "--prepare-data", folder.string()},
                 {{"HOME", temp_.path().string()}, {"TOLVANE_TEST_CONFIG", std::nullopt}});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(fs::is_regular_file(folder / "config.txt"));
  EXPECT_TRUE(fs::is_directory(folder / "码表"));
  // The home folder's own data root is left alone.
  EXPECT_FALSE(fs::exists(temp_.path() / test_support::HomeRelative().data));
  // A path where no folder can be made.
  WriteText(temp_.path() / "file", "x");
  EXPECT_EQ(RunProgram({TOLVANE_PROGRAM, "--prepare-data", (temp_.path() / "file/sub").string()},
                       {{"HOME", temp_.path().string()}})
                .status,
            5);
}

TEST_F(ProgramE2E, FolderURLsOpenThroughTheDesktopAndMalformedOnesDoNothing) {
  if (rerunInsideSession())
    return;
  const Environment handler = joined(recordingFolderHandler(), dataIn("data"));
  const fs::path root = temp_.path() / "data";
  struct Case {
    std::string url;
    int status;
    fs::path folder;  // created and opened; empty for none
  };
  const std::vector<Case> cases = {
      {"tolvane://folder", 64, {}},
      {"tolvane://folder/x", 64, {}},
      {"tolvane://tables-folder/", 0, root / "码表"},
      {"tolvane://rime-folder/", 0, root / "码表/Rime"},
      {"tolvane://skin-folder/", 0, root / "Skins"},
      {"tolvane://folder/", 0, root},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunProgram({TOLVANE_PROGRAM, "--uri", c.url}, handler);
    EXPECT_EQ(outcome.status, c.status) << c.url << outcome.err;
    if (c.folder.empty())
      continue;
    EXPECT_TRUE(fs::is_directory(c.folder)) << c.url;
    EXPECT_TRUE(folderOpened(c.folder)) << c.url;
  }
  // Only what the well-formed URLs asked for was opened.
  std::istringstream lines(ReadText(opened()));
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    ++count;
  EXPECT_EQ(count, 4);

  // The selected schema's own folder; the program ends without a loop.
  const Outcome schema = RunProgram(
      {TOLVANE_PROGRAM, "--uri", "tolvane://native-folder/" + hexPayload(u"native:桐码单字")},
      handler);
  EXPECT_EQ(schema.status, 0) << schema.err;
  EXPECT_TRUE(folderOpened(root / "码表/桐码单字"));

  // Without a folder handler the action fails.
  TempDir bare;
  const Outcome refused =
      RunProgram({TOLVANE_PROGRAM, "--uri", "tolvane://folder/"},
                 joined(dataIn("data"), {{"XDG_DATA_HOME", bare.path().string()},
                                         {"XDG_CONFIG_HOME", bare.path().string()},
                                         {"XDG_DATA_DIRS", bare.path().string()}}));
  EXPECT_EQ(refused.status, 1);
}

TEST_F(ProgramE2E, TableExportURLWritesTheChosenFileAndShowsIt) {
  if (rerunInsideSession())
    return;
  // The file name is typed as it stands, not through the input method under test.
  const Environment environment = joined(joined(recordingFolderHandler(), dataIn("data")),
                                         {{"GTK_IM_MODULE", "gtk-im-context-simple"}});
  const fs::path target = temp_.path() / "exports/table.txt";
  fs::create_directories(target.parent_path());
  auto program = std::async(std::launch::async, [&] {
    return RunProgram({"timeout", "90", TOLVANE_PROGRAM, "--uri",
                       "tolvane://export-table/" + hexPayload(u"native:桐码单字")},
                      environment);
  });
  const Outcome dialog = Xdotool({"search", "--sync", "--onlyvisible", "--name", "导出"});
  ASSERT_EQ(dialog.status, 0);
  const std::string window = dialog.out.substr(0, dialog.out.find('\n'));
  ASSERT_EQ(Xdotool({"windowactivate", "--sync", window, "key", "ctrl+a"}).status, 0);
  ASSERT_EQ(Xdotool({"type", "--delay", "20", target.string()}).status, 0);
  ASSERT_EQ(Xdotool({"key", "Return"}).status, 0);
  // The program ends once the file is written and its folder shown.
  ASSERT_EQ(program.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(program.get().status, 0);
  const std::string table = ReadText(target);
  EXPECT_EQ(table.rfind("\xEF\xBB\xBF", 0), 0u);  // the export's byte-order mark
  EXPECT_NE(table.find("\naa "), std::string::npos);
  EXPECT_TRUE(folderOpened(target.parent_path()));
}

TEST_F(ProgramE2E, DamagedOrOfflineReceiptsStopTheStart) {
  if (rerunInsideSession())
    return;
  const fs::path receipts = temp_.path() / test_support::HomeRelative().state;
  fs::create_directories(receipts);
  const std::string wubi = "tolvane://native-folder/" + hexPayload(u"native:五笔86");
  const auto plist = [](const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>component</key><string>base</string><key>root</key><string>" +
           root + "</string></dict></plist>\n";
  };
  struct Case {
    const char* name;
    std::string receipt;
    std::optional<std::string> testConfig;
    int status;
  };
  const std::vector<Case> cases = {
      {"damaged", "not a property list", std::nullopt, 5},
      {"root of another type",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>root</key><integer>1</integer>"
       "</dict></plist>",
       std::nullopt, 5},
      {"offline", plist((temp_.path() / "unplugged").string()), std::nullopt, 5},
      // Receipts are ignored under an empty test variable: the start goes on to the request.
      {"ignored", "not a property list", "", 64},
      // An installed root that exists: the start goes on as well.
      {"installed", plist((temp_.path() / "installed").string()), std::nullopt, 64},
  };
  fs::create_directories(temp_.path() / "installed");
  for (const Case& c : cases) {
    WriteText(receipts / "base.plist", c.receipt);
    const Outcome outcome =
        RunProgram({TOLVANE_PROGRAM, "--uri", wubi},
                   {{"HOME", temp_.path().string()}, {"TOLVANE_TEST_CONFIG", c.testConfig}});
    EXPECT_EQ(outcome.status, c.status) << c.name << outcome.err;
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "unplugged"));
  EXPECT_TRUE(fs::exists(temp_.path() / "installed/config.txt"));
}

// The program's start moves an installation of the earlier layout before it reads its data,
// which it then finds at the new place.
TEST_F(ProgramE2E, TheStartMovesAnEarlierLayoutAndFindsItsDataThere) {
  if (rerunInsideSession())
    return;
  // The session's own XDG folders, as the program reads them, in this home.
  const platform::UserFolders now =
      platform::UserFoldersOf(temp_.path(), [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
      });
  const platform::LegacyUserFolders old = platform::LegacyUserFoldersOf(temp_.path());
  const std::string words = "{添加}a\t工\r\n";
  fs::create_directories(old.data / "码表/五笔86");
  fs::create_directories(old.maintenanceState);
  WriteText(old.data / "码表/五笔86/用户调整.txt", words);
  WriteText(old.maintenanceState / "base.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>component</key><string>base</string><key>root</key><string>" +
                old.data.string() + "</string><key>installed</key><true/></dict></plist>\n");
  const Outcome outcome = RunProgram(
      {TOLVANE_PROGRAM, "--uri", "tolvane://native-folder/" + hexPayload(u"native:五笔86")},
      {{"HOME", temp_.path().string()}, {"TOLVANE_TEST_CONFIG", std::nullopt}});
  EXPECT_EQ(outcome.status, 64) << outcome.err;
  EXPECT_EQ(ReadText(now.data / "码表/五笔86/用户调整.txt"), words);
  EXPECT_TRUE(fs::exists(now.data / "config.txt"));  // prepared where the data now is
  EXPECT_NE(ReadText(now.maintenanceState / "base.plist").find(now.data.string() + "<"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(temp_.path() / "Library"));
}

TEST_F(ProgramE2E, BundleChecksFailWithTheirOwnStatus) {
  struct Case {
    const char* name;
    std::string info;
    std::vector<std::string> tables;  // built-in table folders the copy holds
    const char* option;
    int status;
    const char* err;
    const char* model = nullptr;  // the bytes of the copy's five-gram model, when it has one
  };
  const std::vector<std::string> all = {"桐码单字",      "桐码字词", "五笔86",
                                        "桐字-繁体优先", "桐整句",   "五笔86整句"};
  const std::vector<Case> cases = {
      {"declares another class",
       infoDeclaring("OtherController"),
       {"桐码单字"},
       "--verify-controller",
       3,
       ""},
      {"declares the controller",
       infoDeclaring("TolvaneInputController"),
       {"桐码单字"},
       "--verify-controller",
       0,
       ""},
      {"a built-in schema missing",
       infoDeclaring("TolvaneInputController"),
       {"桐码单字", "桐码字词", "五笔86", "桐字-繁体优先", "桐整句"},
       "--verify-resources",
       4,
       ""},
      {"the default schema missing",
       infoDeclaring("TolvaneInputController"),
       {"五笔86"},
       "--verify-controller",
       1,
       "Tolvane: cannot load bundled dictionary\n"},
      {"the default schema missing",
       infoDeclaring("TolvaneInputController"),
       {"五笔86"},
       "--verify-resources",
       1,
       "Tolvane: cannot load bundled dictionary\n"},
      // The sentence data is prepared only from a model the bundle holds.
      {"no model", infoDeclaring("TolvaneInputController"), all, "--verify-resources", 0, ""},
      {"a damaged model", infoDeclaring("TolvaneInputController"), all, "--verify-resources", 4, "",
       "NRSKNM03 but nothing more"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runBundleCopy(c.info, c.tables, c.model, c.option);
    EXPECT_EQ(outcome.status, c.status) << c.name << " " << c.option << outcome.err;
    EXPECT_EQ(outcome.err, c.err) << c.name;
  }
}

TEST_F(ProgramE2E, SecondSettingsReachesTheRunningCopyOfTheSameBundleAndData) {
  if (rerunInsideSession())
    return;
  // scripts/run started the service over TOLVANE_TEST_CONFIG: a hand-over ends this copy at
  // once with 0, while a copy nobody answers opens its own window and stays until it closes
  // (here until `timeout` ends it with 124).
  const Outcome handed = RunProgram({TOLVANE_PROGRAM, "--settings"});
  EXPECT_EQ(handed.status, 0) << handed.err;
  EXPECT_EQ(handed.err, "");
  const Outcome byURL = RunProgram({TOLVANE_PROGRAM, "--uri", "tolvane://settings/"});
  EXPECT_EQ(byURL.status, 0) << byURL.err;
  // Another data root's request is not answered; nor is a copy of another bundle path asked.
  EXPECT_EQ(RunProgram({"timeout", "10", TOLVANE_PROGRAM, "--settings"}, dataIn("other")).status,
            124);
  const fs::path copy = copyBundle(infoDeclaring("TolvaneInputController"));
  fs::remove(copy / "Contents/Resources");
  fs::create_directory_symlink(bundleResources(), copy / "Contents/Resources");
  EXPECT_EQ(RunProgram({"timeout", "10", (copy / "Contents/MacOS/Tolvane").string(), "--settings"})
                .status,
            124);
}

TEST_F(ProgramE2E, TheManualAndURLsOfTheRunningDataOpenInTheRunningCopy) {
  if (rerunInsideSession())
    return;
  // The running service shows the window; the copy that was asked ends at once (a copy that
  // opened its own would stay until `timeout` ended it with 124).
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"timeout", "10", TOLVANE_PROGRAM, "--manual"},
        std::vector<std::string>{"timeout", "10", TOLVANE_PROGRAM, "--uri", "tolvane://help/"}}) {
    const Outcome handed = RunProgram(command);
    EXPECT_EQ(handed.status, 0) << command.back() << handed.err;
    const Outcome found =
        Xdotool({"search", "--sync", "--onlyvisible", "--name", "栖桐输入法说明书"});
    ASSERT_EQ(found.status, 0) << command.back();
    const std::string window = found.out.substr(0, found.out.find('\n'));
    EXPECT_EQ(Xdotool({"windowactivate", "--sync", window, "key", "alt+F4"}).status, 0);
    ASSERT_TRUE(platform::RunMainLoopUntil(
        [] {
          return Xdotool({"search", "--onlyvisible", "--name", "栖桐输入法说明书"}).status != 0;
        },
        20s));
  }
}

TEST_F(ProgramE2E, ManualWindowModeEndsWhenItsWindowCloses) {
  if (rerunInsideSession())
    return;
  for (const char* option : {"--manual", "--show-help"}) {
    auto program = std::async(std::launch::async, [&] {
      return RunProgram({"timeout", "90", TOLVANE_PROGRAM, option}, dataIn("data"));
    });
    const Outcome found =
        Xdotool({"search", "--sync", "--onlyvisible", "--name", "栖桐输入法说明书"});
    ASSERT_EQ(found.status, 0) << option;
    EXPECT_EQ(program.wait_for(0s), std::future_status::timeout) << option;
    const std::string window = found.out.substr(0, found.out.find('\n'));
    EXPECT_EQ(Xdotool({"windowactivate", "--sync", window, "key", "alt+F4"}).status, 0);
    ASSERT_EQ(program.wait_for(20s), std::future_status::ready) << option;
    EXPECT_EQ(program.get().status, 0) << option;
  }
}

TEST_F(ProgramE2E, ServiceWithoutAnInputMethodBusEndsWithTwo) {
  if (rerunInsideSession())
    return;
  const Outcome outcome = RunProgram(
      {TOLVANE_PROGRAM},
      joined(dataIn("alone"), {{"IBUS_ADDRESS", "unix:path=" + (temp_.path() / "none").string()},
                               {"XDG_CONFIG_HOME", temp_.path().string()}}));
  EXPECT_EQ(outcome.status, 2) << outcome.err;
}

// The session bus's answer to `method` of the bus itself.
Outcome askSessionBus(const std::vector<std::string>& method) {
  std::vector<std::string> call{"timeout",
                                "10",
                                "gdbus",
                                "call",
                                "--session",
                                "--dest",
                                "org.freedesktop.DBus",
                                "--object-path",
                                "/org/freedesktop/DBus",
                                "--method"};
  call.insert(call.end(), method.begin(), method.end());
  return RunProgram(call);
}

TEST_F(ProgramE2E, ServiceEndsWhenItsIBusDaemonEnds) {
  if (rerunInsideSession())
    return;
  // The service scripts/run started holds its settings port on the session bus while it runs.
  static const std::regex port(R"(org\.tolvane\.inputmethod\.settings\.[^']+)");
  std::smatch match;
  const std::string names = askSessionBus({"org.freedesktop.DBus.ListNames"}).out;
  ASSERT_TRUE(std::regex_search(names, match, port)) << names;
  const std::string name = match.str();
  const Outcome exited =
      RunProgram({"timeout", "10", "gdbus", "call", "--address", std::getenv("IBUS_ADDRESS"),
                  "--dest", "org.freedesktop.IBus", "--object-path", "/org/freedesktop/IBus",
                  "--method", "org.freedesktop.IBus.Exit", "false"});
  EXPECT_EQ(exited.status, 0) << exited.err;
  EXPECT_TRUE(platform::RunMainLoopUntil(
      [&] {
        return askSessionBus({"org.freedesktop.DBus.NameHasOwner", name}).out.find("false") !=
               std::string::npos;
      },
      30s));
}

TEST_F(ProgramE2E, TableCodeShowsMarkedTextAndCommitsOnce) {
  if (rerunInsideSession())
    return;
  // "桐码单字" is the schema of a new data root.
  const testing::Table table = testing::ReadTable(bundleResources() / "Tables", "桐码单字");
  const std::string first = testing::OnlyCandidate(table, "aa");
  const std::string next = testing::OnlyCandidate(table, "ab");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(next.empty());
  EntryWindow window(temp_.path() / "state");
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  PressKeys({"a", "a"});
  ASSERT_TRUE(window.reaches({{"preedit", "aa"}, {"first", ""}}));
  PressKeys({"space"});
  ASSERT_TRUE(window.reaches({{"first", first}, {"preedit", ""}}));
  PressKeys({"a", "b", "space"});
  ASSERT_TRUE(window.reaches({{"first", first + next}, {"preedit", ""}}));
}

TEST_F(ProgramE2E, SentenceBurstThenSpaceCommitsOnceInOrder) {
  if (rerunInsideSession())
    return;
  EntryWindow window(temp_.path() / "state");
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  // The sentence shortcut toggles 桐整句 once its data is prepared and only beeps before, so it
  // is pressed again only while the selection still names another schema.
  bool sentence = false;
  for (int attempt = 0; attempt < 90 && !sentence; ++attempt) {
    PressKeys({"ctrl+shift+j"});
    sentence = platform::RunMainLoopUntil([] { return SelectedSchema() == "native:桐整句"; }, 1s);
  }
  ASSERT_TRUE(sentence) << SelectedSchema();
  PressKeys({"t", "r", "w", "u", "space"});
  ASSERT_TRUE(window.reaches({{"first", "我们"}, {"preedit", ""}}));
  // 我们 中国 人民 typed as one burst, then Space.
  ASSERT_EQ(Xdotool({"type", "--delay", "1", "trwukhlgwwna "}).status, 0);
  ASSERT_TRUE(window.reaches({{"first", "我们我们中国人民"}, {"preedit", ""}}));
}

// A caret key mid-code leaves the code as it was: nothing is written at the new caret, and
// Escape still cancels it.
TEST_F(ProgramE2E, CaretKeyMidCodeLeavesTheCodeToEscape) {
  if (rerunInsideSession())
    return;
  const std::string first =
      testing::OnlyCandidate(testing::ReadTable(bundleResources() / "Tables", "桐码单字"), "aa");
  ASSERT_FALSE(first.empty());
  EntryWindow window(temp_.path() / "state");
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  PressKeys({"a", "a", "space", "a"});
  ASSERT_TRUE(window.reaches({{"first", first}, {"preedit", "a"}}));
  PressKeys({"Left", "Escape", "a", "a", "space"});
  ASSERT_TRUE(window.reaches({{"first", first + first}, {"preedit", ""}}));
}

// In English mode keys the engine does not need are answered by the desktop's compose rules.
// The dead key is typed from the layout, as a user has it (the session has a display of its
// own): a keysym the layout lacks is mapped by xdotool onto a spare key only while it types it,
// and a client that waits for each key's answer may read that key once it is unmapped again.
TEST_F(ProgramE2E, EnglishModeComposesDeadKeys) {
  if (rerunInsideSession())
    return;
  ASSERT_EQ(RunProgram({"setxkbmap", "-layout", "us", "-variant", "intl"}).status, 0);
  EntryWindow window(temp_.path() / "state");
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  PressKeys({"shift", "dead_acute", "e", "a"});
  ASSERT_TRUE(window.reaches({{"first", "éa"}, {"preedit", ""}}));
}

}  // namespace
}  // namespace tolvane::app
