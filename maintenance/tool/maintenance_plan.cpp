/*
 * Works out, as one JSON object, what an action would do to an installation. Plan fills the fields
 * common to all actions, then reports the state, stops with a "required_action" for the caller to
 * take first, or hands the object on: an install gets its destination, backups and space checks, a
 * removal gets an inventory of paths. Conditions that rule an action out are thrown through Fail
 * instead of being put in the plan. The install steps build on each other, since the place checks
 * read the destination and backups that earlier steps stored in the plan.
 */
#include "maintenance/tool/maintenance_plan.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "maintenance/tool/bundle_manifest.h"
#include "maintenance/tool/component_install.h"
#include "maintenance/tool/cpu_backends.h"
#include "maintenance/tool/earlier_layout.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/transaction.h"

namespace tolvane::maintenance {
namespace {

// Uses lstat, so a symbolic link counts as present even when its target is gone. A path that can't
// be examined for any reason counts as absent.
bool present(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::string lowerAscii(std::string text) {
  // std::tolower is undefined for negative values, so the bytes of Chinese names must pass through
  // unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Expects a single kind: "both" would come out as "base", so inventoryOf rules it out before
// calling.
std::string otherKind(std::string_view kind) {
  return kind == "base" ? "sentence" : "base";
}

// A missing, unreadable or non-dictionary marker becomes {}, so that callers can use value(),
// which throws on anything but an object.
Json readMarker(const std::string& root) {
  try {
    Json marker = ReadPlist(Join(root, kMarkerName));
    return marker.is_object() ? marker : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

// Ownership needs a marker that names this kind and this very root and carries a string id. With
// {} the first comparison already fails, as null is not "base". A receipt that has an id must
// match the marker's; one without an id is accepted on the marker alone.
bool owns(const std::string& kind, const std::string& root, const Json& receipt) {
  const Json marker = readMarker(root);
  if (marker.value("component", Json()) != Json(kind) || marker.value("root", Json()) != root ||
      !marker.value("id", Json()).is_string()) {
    return false;
  }
  return !receipt.contains("id") || receipt["id"] == marker["id"];
}

void addDestination(const Installation& installation, const Json& options, Json& plan) {
  const std::string kind = options["component"];
  const std::string previous = installation.root(kind);
  const bool directoryGiven = options.contains("directory");
  std::string destination =
      directoryGiven ? Absolute(options["directory"].get<std::string>()) : previous;
  // A chosen "/data/Tolvane" becomes "/data/Tolvane/整句扩展", while a choice already ending in that
  // name stays as it is. The root taken over from the installation is not extended.
  if (kind == "sentence" && directoryGiven && LastComponent(destination) != "整句扩展") {
    destination = Join(destination, "整句扩展");
  }
  const auto check = [&](const std::string& path) {
    CheckRoot(path, installation.folders(), installation.test());
  };
  check(destination);
  const std::string other = installation.root(otherKind(kind));
  const bool freshBase = kind == "base" && installation.status("base")["installed"] != true;
  bool confirmation = false;
  const Json keptRoot = installation.receipt("base").value("root", Json());
  // A first base install into a folder with foreign files needs a decision. A folder holding just
  // the sentence extension, or the root that the base receipt still names, passes without one.
  if (freshBase && Nonempty(destination) && !OnlyExtension(installation, destination) &&
      Json(destination) != keptRoot) {
    // With files in it, "/data/Stuff" leads to "/data/Stuff/Tolvane", which must itself be empty.
    // A folder already called "tolvane" in any letter case is used directly, but needs the user's
    // confirmation, and a marker inside it is refused.
    if (lowerAscii(LastComponent(destination)) != "tolvane") {
      destination = Join(destination, "Tolvane");
      // The path has changed since the first check, so the rules for roots have to be applied
      // again.
      check(destination);
      if (Nonempty(destination))
        Fail("Tolvane 子目录已有文件，请选择其他空目录。");
    } else if (present(Join(destination, kMarkerName))) {
      Fail("目标目录包含其他安装记录。");
    } else {
      confirmation = true;
      plan["needs_directory_confirmation"] = true;
      plan["directory_entries"] = Children(destination);
    }
  }
  if (kind == "base" && Inside(destination, other))
    Fail("基础数据不能放在整句扩展内。");
  // The extension may lie within the base root at one place, its direct subfolder "整句扩展". Anywhere
  // else below the base root, or around it, is refused.
  if (kind == "sentence" &&
      (Inside(other, destination) ||
       (Inside(destination, other) && destination != Join(other, "整句扩展")))) {
    Fail("整句扩展与基础数据目录重叠。");
  }
  // Moving from "/data/Tolvane" to "/data/Tolvane/new", or the other way round, is refused,
  // because one tree would then contain the other.
  if (previous != destination && (Inside(previous, destination) || Inside(destination, previous))) {
    Fail("新旧目录不能相互包含。");
  }
  // Staying at the previous root is fine with files in it; a new place must be empty unless
  // confirmation was requested above or it holds just the extension.
  if (previous != destination && Nonempty(destination) && !confirmation &&
      !(freshBase && OnlyExtension(installation, destination))) {
    Fail("目标目录已有文件，请选择空目录。");
  }
  plan["destination"] = destination;
}

// An update or repair keeps the program it replaces as the one backup of the base component;
// the backups made before it go once the apply has succeeded.
void addBackups(const Installation& installation, Json& plan) {
  Json made = Json::array();
  if (Exists(installation.program())) {
    // The size is that of the program now in place, as this is what the backup will hold;
    // checkPlaces adds it to the space needed.
    made.push_back(
        {{"path", installation.programBackup()}, {"bytes", TreeBytes(installation.program())}});
  }
  Json removed = Json::array();
  const std::string& backups = installation.backups();
  if (IsFolder(backups)) {
    for (const auto& name : Children(backups)) {
      if (name != "base")
        removed.push_back(Join(backups, name));
    }
  }
  plan["backups"] = made;
  plan["backups_removed"] = removed;
}

// The nearest folder at or above `path` that exists.
std::string existingAncestor(std::string path) {
  // Stops at "/" at the latest. With "/home/u" as the deepest existing folder, "/home/u/a/b"
  // yields "/home/u".
  while (!present(path) && path != "/")
    path = Parent(path);
  return path;
}

// The checks an apply would otherwise fail in the middle of: every place it writes can be
// written, and each volume has room for what goes there (the backup included).
void checkPlaces(const Installation& installation, const std::string& package,
                 const std::string& kind, const std::string& destination, const Json& plan) {
  const std::string payload = Join(package, "Contents/Resources/Payload");
  std::map<std::string, std::uintmax_t> needs;  // existing folder -> bytes written below it
  const auto need = [&](const std::string& place, std::uintmax_t bytes) {
    // A place not yet created is judged by the folder it would be created under. Several places
    // may share that folder, hence the sum.
    const std::string folder = existingAncestor(place);
    // Creating an entry in a folder takes both write and search permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
      Fail("没有写入权限：" + folder);
    needs[folder] += bytes;
  };
  if (kind == "base") {
    need(installation.program(), TreeBytes(Join(payload, "Tolvane.app")));
    for (const auto& backup : plan["backups"])
      need(backup["path"], backup["bytes"].get<std::uintmax_t>());
  } else {
    need(destination, TreeBytes(Join(payload, "Models")));
  }
  // Zero bytes makes this a check of write permission alone; the same holds for the state folder
  // below.
  need(destination, 0);
  need(installation.entry(kind), TreeBytes(Join(payload, "Maintenance/" + kind + ".app")));
  need(installation.stateFolder(), 0);
  // Grouped by device, since folders on one volume draw on the same free space: a program of 300
  // MB and a backup of 280 MB there need 580 MB together.
  std::map<dev_t, std::pair<std::uintmax_t, std::uintmax_t>> volumes;  // needed, available
  for (const auto& [folder, bytes] : needs) {
    struct stat info {};
    struct statvfs space {};
    // A folder whose volume can't be queried drops out of the space check and does not stop the
    // install.
    if (stat(folder.c_str(), &info) != 0 || statvfs(folder.c_str(), &space) != 0)
      continue;
    auto& volume = volumes[info.st_dev];
    volume.first += bytes;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1,000,000
    // blocks of 4096 bytes are 4,096,000,000 bytes.
    volume.second = static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize;
  }
  for (const auto& [device, volume] : volumes) {
    // Compared in bytes; the shift by 20 serves the message, where 629,145,600 bytes read as 600
    // MB.
    if (volume.first > volume.second) {
      Fail("磁盘空间不足：需要 " + std::to_string(volume.first >> 20) + " MB，可用 " +
           std::to_string(volume.second >> 20) + " MB。");
    }
  }
}

void addInstall(const Installation& installation, const Json& options, Json& plan) {
  const std::string kind = options["component"];
  // Checked before the package is looked at, so a damaged receipt leads to "clean" whatever
  // package was given.
  if (installation.receipt(kind).value("damaged", false) == true) {
    plan["required_action"] = "clean";
    return;
  }
  const Json package = options.value("package", Json(""));
  if (!package.is_string() || package.get<std::string>().empty()) {
    Fail("请选择对应组件的栖桐安装程序。");
  }
  const std::string packagePath = Absolute(package.get<std::string>());
  const Json description = Package(packagePath, kind);
  plan["version"] = description["version"];
  plan["package"] = packagePath;
  addDestination(installation, options, plan);
  const std::string destination = plan["destination"];
  if (kind == "base") {
    const std::string previous = installation.root("base");
    // When the base moves, names outside the product's own list are reported as staying behind:
    // "notes.txt" is listed, "Logs" and the marker are not.
    if (previous != destination && Exists(previous)) {
      Json left = Json::array();
      for (const auto& name : Children(previous)) {
        if (!IsBaseDataItem(name) && name != kMarkerName)
          left.push_back(Join(previous, name));
      }
      plan["left_at_previous_root"] = left;
    }
  }
  // Covers the package description, not the payload files themselves.
  plan["payload_hash"] = Digest(Join(packagePath, "Contents/Resources/Payload/Package.plist"));
  // An application with another identifier at the program's place ends the plan here, before it
  // could be entered as a backup.
  if (kind == "base" && Exists(installation.program()) &&
      !AppIdentity(installation.program(), kProgramIdentifier)) {
    Fail("程序位置包含身份不明的应用。");
  }
  if (kind == "base") {
    addBackups(installation, plan);
    if (Inspect(Join(packagePath, "Contents/Resources/Payload/Tolvane.app"), false) !=
        description["version"]) {
      Fail("基础包版本不匹配。");
    }
  }
  checkPlaces(installation, packagePath, kind, destination, plan);
}

// A path in "purgeable" also appears in "remove" or "keep", depending on the purge option;
// "unconfirmed" takes what could not be identified as the product's.
struct Inventory {
  Json remove = Json::array(), keep = Json::array(), unconfirmed = Json::array(),
       purgeable = Json::array();
  Json json() const {
    return {
        {"remove", remove}, {"keep", keep}, {"unconfirmed", unconfirmed}, {"purgeable", purgeable}};
  }
};

void listBase(const Installation& installation, const Json& options, const std::string& root,
              const Json& receipt, bool owned, Inventory& inventory) {
  const std::string& program = installation.program();
  const bool programOK = AppIdentity(program, kProgramIdentifier);
  if (Exists(program))
    (programOK ? inventory.remove : inventory.unconfirmed).push_back(program);
  if (!IsFolder(root))
    return;
  const std::string sentenceRoot = installation.root("sentence");
  // A receipt with "installed" false that still names this root marks data kept after the program
  // went.
  const bool kept =
      receipt.value("installed", Json()) == false && receipt.value("root", Json()) == root;
  const bool defaultRoot = root == installation.folders().data.string();
  // Without marker or kept receipt, the folder's names are trusted as the product's just when it
  // is the default root and the program has the right identity.
  const bool candidate = owned || kept || (programOK && defaultRoot);
  for (const auto& name : Children(root)) {
    const std::string path = Join(root, name);
    // The input-method component folder shares the default root; its registration owns it.
    if (name == kMarkerName || path == sentenceRoot ||
        path == installation.folders().inputMethodComponents.string())
      continue;
    // "备份" stays even under purge, and so does an item that contains the sentence root, since
    // removing it would take the extension along.
    if (candidate && IsBaseDataItem(name) && name != "备份" && !Inside(sentenceRoot, path)) {
      inventory.purgeable.push_back(path);
      (options.contains("purge") ? inventory.remove : inventory.keep).push_back(path);
    } else {
      inventory.keep.push_back(path);
    }
  }
}

void listSentence(const Json& options, const std::string& root, const Json& receipt, bool owned,
                  Inventory& inventory) {
  for (const auto name : kModelFiles) {
    const std::string path = Join(root, "Models/" + std::string(name));
    if (!present(path))
      continue;
    // The receipt's digest comes first, the built-in one for older layouts second. With neither,
    // expected stays empty and the file is not hashed at all.
    const Json listed = receipt.value("files", Json::object()).value(std::string(name), Json());
    const std::string expected =
        listed.is_string() ? listed.get<std::string>() : std::string(KnownLegacyModelDigest(name));
    const bool equal = !expected.empty() && Digest(path) == expected;
    // A matching digest is enough for removal, even without ownership. A changed model goes only
    // in a clean of an owned root; otherwise it is kept if owned and unconfirmed if not.
    if (equal || (options["action"] == "clean" && owned)) {
      inventory.remove.push_back(path);
    } else {
      (owned ? inventory.keep : inventory.unconfirmed).push_back(path);
    }
  }
  if (!owned)
    return;
  for (const auto name : kModelLicences) {
    const std::string path = Join(root, "Licenses/" + std::string(name));
    if (present(path))
      inventory.remove.push_back(path);
  }
}

Json inventoryOf(const Installation& installation, const Json& options) {
  Inventory inventory;
  const std::string component = options["component"];
  const auto kinds = Kinds(component);
  for (const auto& kind : kinds) {
    const Json status = installation.status(kind);
    const std::string root = status["root"];
    // The root may come from a receipt, so it is checked before anything under it is listed.
    CheckRoot(root, installation.folders(), installation.test());
    const Json& receipt = status["receipt"];
    const bool owned = owns(kind, root, receipt);
    if (kind == "base") {
      listBase(installation, options, root, receipt, owned, inventory);
    } else {
      listSentence(options, root, receipt, owned, inventory);
    }
    const std::string entry = installation.entry(kind);
    NoLinks(entry);
    if (present(entry)) {
      (BundleIdentifier(entry) == std::string(kEntryIdentifierPrefix) + kind
           ? inventory.remove
           : inventory.unconfirmed)
          .push_back(entry);
    }
    const std::string marker = Join(root, kMarkerName);
    if (present(marker))
      (owned ? inventory.remove : inventory.unconfirmed).push_back(marker);
    // The receipt is listed for removal whether or not the marker proves ownership.
    if (present(installation.receiptPath(kind))) {
      inventory.remove.push_back(installation.receiptPath(kind));
    }
  }
  const bool base = std::find(kinds.begin(), kinds.end(), "base") != kinds.end();
  if (base && options["action"] == "clean") {
    const std::string stages = Join(Parent(installation.program()), ".TolvaneMaintenance");
    NoLinks(stages);
    if (IsFolder(stages)) {
      for (const auto& name : Children(stages)) {
        // Both the "stage-" prefix and the program's identity are required; anything else in the
        // folder is kept.
        const std::string path = Join(stages, name);
        (name.starts_with("stage-") && AppIdentity(path, kProgramIdentifier) ? inventory.remove
                                                                             : inventory.keep)
            .push_back(path);
      }
    }
  }
  if (base && present(installation.backups())) {
    (options["action"] == "clean" || options.contains("purge") ? inventory.remove : inventory.keep)
        .push_back(installation.backups());
  }
  const std::string& installer = installation.installer();
  if (present(installer)) {
    const bool ours = AppIdentity(installer, kInstallerIdentifier);
    bool remove = ours;
    // The installer serves both components, so removing one leaves it while the other is installed
    // or damaged. Removing "sentence" with the base still installed therefore keeps it.
    if (component != "both") {
      const Json other = installation.status(otherKind(component));
      if (other["installed"] == true || other["damaged"] == true)
        remove = false;
    }
    (remove ? inventory.remove : inventory.keep).push_back(installer);
  }
  return inventory.json();
}

// Whether the installed files are still those installed: the program against its manifest
// (a deleted, changed or added file), the models against the digests of their receipt. Also the
// CPU back end the program loads on this processor.
void checkIntegrity(const Installation& installation, Json& plan) {
  // An empty problem text stands for intact. A component that isn't checked gets no "intact"
  // field.
  const auto record = [&](const char* kind, const std::string& problem) {
    plan[kind]["intact"] = problem.empty();
    if (!problem.empty())
      plan[kind]["problem"] = problem;
  };
  if (plan["base"]["installed"] == true && Exists(installation.program())) {
    std::string problem;
    // The exception is turned into the problem text, so that a changed program is reported and the
    // status query still completes.
    try {
      VerifyBundleManifest(installation.program());
    } catch (const std::exception& error) {
      problem = error.what();
    }
    record("base", problem);
    if (const LoadedCpuBackend backend = CpuBackendOf(installation.program());
        !backend.name.empty() || !backend.chosenHere) {
      plan["cpu_backend"] = {{"name", backend.name}, {"chosen_here", backend.chosenHere}};
    }
  }
  if (plan["sentence"]["installed"] == true) {
    std::string problem;
    const Json files = plan["sentence"]["receipt"].value("files", Json::object());
    // Ends at the first bad file, which spares hashing the remaining models.
    for (auto it = files.begin(); it != files.end() && problem.empty(); ++it) {
      const std::string path =
          Join(plan["sentence"]["root"].get<std::string>(), "Models/" + it.key());
      if (!Exists(path) || !it.value().is_string() || Digest(path) != it.value().get<std::string>())
        problem = "模型文件缺失或已改变：" + path;
    }
    record("sentence", problem);
  }
}

}  // namespace

// Needs "action", "component" and "scope" in the options, because operator[] on a const Json can't
// supply a missing key. "purge" and "force" count by their presence, whatever value they hold.
Json Plan(const Installation& installation, const Json& options,
          const MaintenanceServices& services) {
  const std::string action = options["action"];
  const std::string component = options["component"];
  Json plan = {
      {"action", action},
      {"component", component},
      {"scope", options["scope"]},
      {"base", installation.status("base")},
      {"sentence", installation.status("sentence")},
      {"program", installation.program()},
      {"manager", installation.entry(component == "sentence" ? "sentence" : "base")},
      {"managers",
       {{"base", installation.entry("base")}, {"sentence", installation.entry("sentence")}}},
      {"pending", present(installation.journal())},
      {"purge", options.contains("purge")},
      {"force", options.contains("force")}};
  // Handled before the pending check, so the state can be queried even while a journal awaits
  // recovery.
  if (action == "status") {
    checkIntegrity(installation, plan);
    plan["backups_bytes"] = TreeBytes(installation.backups());
    Json left = Json::array();
    for (const auto& leftover : EarlierLayoutLeftovers(installation.folders())) {
      left.push_back({{"earlier", leftover.earlier.string()},
                      {"current", leftover.current.string()},
                      {"current_taken", leftover.currentTaken}});
    }
    plan["earlier_layout_left"] = left;
    if (!installation.offline())
      plan["input_source"] = Require(services.sourceState, "输入源查询")();
    return plan;
  }
  // An unfinished journal blocks everything but "recover"; the plan then carries the common fields
  // and the required action.
  if (plan["pending"] == true && action != "recover") {
    plan["required_action"] = "recover";
    return plan;
  }
  if (action == "install") {
    addInstall(installation, options, plan);
    return plan;
  }
  if (action == "uninstall" && installation.status(component)["damaged"] == true) {
    plan["required_action"] = "clean";
    return plan;
  }
  if (action == "uninstall" || action == "clean") {
    plan["inventory"] = inventoryOf(installation, options);
    const auto kinds = Kinds(component);
    // Detects an input source still registered although its program is gone. The offline test
    // comes first, so the live input sources aren't queried for such an installation.
    if (!installation.offline() && std::find(kinds.begin(), kinds.end(), "base") != kinds.end() &&
        !Exists(installation.program()) &&
        Require(services.sourceState, "输入源查询")().value("registered", false) == true) {
      plan["source_residue"] = true;
    }
  }
  return plan;
}

}  // namespace tolvane::maintenance
