/*
 * Works out where an installation lives and judges its condition from what is on disk. The
 * constructor fixes the folders from the options; the later queries read receipts, markers and
 * bundles afresh on each call and cache nothing. They build on each other: receipt gives root, and
 * both feed status. The one change made here, save, goes through the caller's Transaction. The
 * free functions check applications, installer packages and file contents, and refuse with Fail,
 * which does not return.
 */
#include "maintenance/tool/installation.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/transaction.h"
#include "platform/sha256.h"

namespace tolvane::maintenance {
namespace {

// The same folders as the input method's, which finds its receipts under $HOME.
platform::UserFolders currentFolders() {
  platform::UserFolders folders = platform::CurrentUserFolders();
  if (folders.home.empty())
    Fail("此账户的主目录当前无法访问。");
  return folders;
}

// An Info.plist or a package description as JSON; null when unreadable.
Json readDictionary(const std::string& path) {
  try {
    Json value = ReadPlist(path);
    // A file that holds something other than a dictionary reads as null too, so one is_object test
    // is enough for callers.
    return value.is_object() ? value : Json();
  } catch (const std::exception&) {
    return Json();
  }
}

}  // namespace

bool IsBaseDataItem(std::string_view name) {
  return std::find(kBaseDataItems.begin(), kBaseDataItems.end(), name) != kBaseDataItems.end();
}

std::string_view KnownLegacyModelDigest(std::string_view name) {
  // Programs of the layout before receipts were never published for this system, so no model
  // of that layout is known here: such a model is kept unless its receipt names it.
  (void)name;
  return {};
}

std::vector<std::string> Kinds(std::string_view component) {
  // The base comes first, as the sentence component's default root lies inside the base's. Any
  // other word is passed on unchecked as a single kind.
  if (component == "both")
    return {"base", "sentence"};
  return {std::string(component)};
}

const std::string& TestRootBound() {
  static const std::string bound = Absolute(TOLVANE_MAINTENANCE_TEST_BOUND);
  return bound;
}

Installation::Installation(const Json& options) {
  test_ = options.contains("test-root");
  offline_ = test_ || options.contains("offline-user");
  if (test_) {
    const std::string root = Absolute(options["test-root"].get<std::string>());
    // The added slash makes this a test for a place strictly inside: with the bound /p/build,
    // /p/build/a passes, while /p/build itself and /p/build2 are refused.
    if (!root.starts_with(TestRootBound() + "/"))
      Fail("隔离目录必须位于项目 build 内。");
    folders_ = platform::DefaultUserFoldersOf(root);
  } else {
    folders_ = currentFolders();
  }
  home_ = folders_.home;
  // Reading and entering the home folder are both needed; this is tested before any path below it
  // is examined.
  if (options.contains("offline-user") && access(home_.c_str(), R_OK | X_OK) != 0) {
    Fail("此账户的主目录当前无法访问。");
  }
  NoLinks(home_);
  stateFolder_ = folders_.maintenanceState;
  program_ = folders_.program;
  installer_ = Join(folders_.programs.string(), "栖桐安装与维护.app");
  journal_ = Join(stateFolder_, "transaction.plist");
  backups_ = folders_.backups;
  for (const auto* path : {&stateFolder_, &program_, &installer_, &journal_, &backups_})
    NoLinks(*path);
}

std::string Installation::programBackup() const {
  return Join(backups_, "base/Tolvane.app");
}

std::string Installation::receiptPath(std::string_view kind) const {
  return Join(stateFolder_, std::string(kind) + ".plist");
}

Json Installation::receipt(std::string_view kind) const {
  const std::string path = receiptPath(kind);
  NoLinks(path);
  struct stat info {};
  // An empty object means no receipt, and status relies on that to recognise a legacy program. A
  // receipt that exists but is malformed must therefore not come back empty; it becomes
  // {"damaged": true}.
  if (lstat(path.c_str(), &info) != 0)
    return Json::object();
  const Json value = readDictionary(path);
  // The component has to match the file it was read from, so a base receipt stored under the
  // sentence name counts as damaged. The root must be an absolute path.
  const bool valid = value.is_object() && value.value("component", Json()) == Json(kind) &&
                     value.contains("root") && value["root"].is_string() &&
                     value["root"].get<std::string>().starts_with("/") &&
                     value.contains("installed") &&
                     (value["installed"].is_boolean() || value["installed"].is_number());
  return valid ? value : Json{{"damaged", true}};
}

std::string Installation::root(std::string_view kind) const {
  const Json value = receipt(kind);
  if (value.contains("root") && value["root"].is_string())
    return value["root"];
  // Reached without a usable receipt, a damaged one included. If the base receipt names /d/T, the
  // sentence root is /d/T/整句扩展; without that receipt it lies under the default data folder.
  if (kind == "sentence")
    return Join(root("base"), "整句扩展");
  return folders_.data;
}

std::string Installation::entry(std::string_view kind) const {
  return Join(folders_.programs.string(),
              std::string(kind == "sentence" ? "栖桐整句扩展" : "栖桐输入法") + "维护.app");
}

Json Installation::status(std::string_view kind) const {
  const Json receiptValue = receipt(kind);
  const std::string rootPath = root(kind);
  bool legacy = false;
  bool present = false;
  if (kind == "base") {
    // Legacy needs all three: no receipt at all, a program with the right identifier, and the
    // model inside its bundle. A damaged receipt is not empty and so rules it out.
    legacy = receiptValue.empty() && AppIdentity(program_, kProgramIdentifier) &&
             Exists(Join(program_, "Contents/Resources/Models/sentence-fivegram-mobile.bin"));
    present = Exists(program_);
  } else {
    present = Exists(Join(rootPath, "Models/sentence-fivegram-mobile.bin"));
  }
  const Json& flag = receiptValue.value("installed", Json(false));
  // The flag may be a boolean or a number: 0 reads as not installed, 1 as installed.
  const bool installed =
      (flag.is_boolean() ? flag.get<bool>() : flag.is_number() && flag.get<double>() != 0) ||
      legacy;
  bool damaged = false;
  if (receiptValue.value("damaged", false) == true || (installed && !present)) {
    damaged = true;
  } else if (!installed) {
    // Files without a receipt that calls them installed also count as damage, so damaged can be
    // true while installed is false.
    damaged = present;
  } else if (!legacy) {
    const Json marker = readDictionary(Join(rootPath, kMarkerName));
    // The marker in the root must carry the receipt's id: receipt "A" with marker "B" is damaged,
    // as is a marker without an id. contains comes first because operator[] on a const object
    // requires the key to exist.
    damaged = !marker.is_object() || !marker.contains("id") ||
              marker["id"] != receiptValue.value("id", Json());
  }
  std::string version;
  if (receiptValue.contains("version") && receiptValue["version"].is_string()) {
    version = receiptValue["version"];
  } else if (legacy) {
    const Json info = readDictionary(Join(program_, "Contents/Info.plist"));
    if (info.is_object() && info.value("CFBundleShortVersionString", Json()).is_string()) {
      version = info["CFBundleShortVersionString"];
    }
  }
  return {{"component", kind},  {"root", rootPath},   {"installed", installed}, {"legacy", legacy},
          {"damaged", damaged}, {"version", version}, {"receipt", receiptValue}};
}

void Installation::save(Transaction& transaction, std::string_view kind,
                        const Json& receiptValue) const {
  // The receipt is written out in full at the transaction's temporary place and then handed to
  // replace; writing straight to receiptPath would bypass the transaction.
  const std::string staged = Join(transaction.temp(stateFolder_), "receipt");
  WritePlist(receiptValue, staged);
  transaction.replace(staged, receiptPath(kind));
}

bool OnlyExtension(const Installation& installation, const std::string& path) {
  if (!IsFolder(path))
    return false;
  const auto names = Children(path);
  // True for a folder whose single entry is the root of the installed sentence component; one more
  // file beside it, or an empty folder, gives false. The paths are compared as text, and the size
  // test comes before names.front().
  return names.size() == 1 && installation.status("sentence")["installed"] == true &&
         Join(path, names.front()) == installation.root("sentence");
}

std::string BundleIdentifier(const std::string& application) {
  const Json info = readDictionary(Join(application, "Contents/Info.plist"));
  if (!info.is_object() || !info.value("CFBundleIdentifier", Json()).is_string())
    return {};
  return info["CFBundleIdentifier"];
}

bool AppIdentity(const std::string& application, std::string_view identifier) {
  const std::string found = BundleIdentifier(application);
  // An unreadable bundle yields an empty identifier, which must not match even when `identifier`
  // is empty.
  return !found.empty() && found == identifier;
}

Json Package(const std::string& installer, std::string_view kind) {
  if (installer.empty())
    Fail("请选择对应组件的栖桐安装程序。");
  NoLinks(installer);
  const std::string identifier = BundleIdentifier(installer);
  // Either the installer for this one kind or the general installer is accepted. The general one
  // fits both kinds here, so the component named in its Package.plist decides below.
  if (identifier != std::string(kInstallerIdentifier) + "." + std::string(kind) &&
      identifier != kInstallerIdentifier) {
    Fail("不是栖桐安装与维护程序。");
  }
  const std::string path = Join(installer, "Contents/Resources/Payload/Package.plist");
  NoLinks(path);
  Json description = readDictionary(path);
  if (!description.is_object() || description.value("component", Json()) != Json(kind) ||
      !description.value("version", Json()).is_string() ||
      !description.value("format", Json()).is_number_integer() || description["format"] != 1) {
    Fail("此安装程序没有所选组件的离线载荷。");
  }
  return description;
}

std::string Digest(const std::string& path) {
  NoLinks(path);
  try {
    // CheckInterrupted is passed in to run before each chunk, so that a large file does not hold
    // up an interruption. Only FileDigestError is turned into a message below; other exceptions
    // pass through unchanged.
    return platform::Sha256HexOfFile(
        path, {.followLinks = false, .size = std::nullopt, .beforeChunk = CheckInterrupted});
  } catch (const platform::FileDigestError& error) {
    if (error.fault() == platform::FileDigestFault::kOpen)
      Fail("无法读取文件：" + path);
    if (error.fault() == platform::FileDigestFault::kNotRegular)
      Fail("不是普通文件：" + path);
    Fail(std::strerror(error.code().value()));
  }
}

}  // namespace tolvane::maintenance
