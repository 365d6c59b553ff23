/*
 * Installs one component from a verified package and holds the copying, fingerprinting and receipt
 * helpers this needs. For the base, the program is staged and checked, the data goes through a
 * stage of its own, the old program is copied as a backup, and only then is the program replaced.
 * New content is built in folders from Transaction::temp and put in place by Transaction::replace,
 * which gets std::nullopt where an item only has to go. Failures are thrown, which leaves undoing
 * to the caller that owns the transaction.
 */
#include "maintenance/tool/component_install.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "core/table/text/regular_file.h"
#include "maintenance/tool/bundle_manifest.h"
#include "maintenance/tool/cpu_backends.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/path_rules.h"
#include "platform/bundle.h"
#include "platform/random_uuid.h"

namespace tolvane::maintenance {
namespace {

#if defined(__aarch64__)
constexpr std::uint16_t kHostMachine = EM_AARCH64;
constexpr const char* kMissingExecutable = "Missing arm64 executable";
#else
constexpr std::uint16_t kHostMachine = EM_X86_64;
constexpr const char* kMissingExecutable = "Missing x86_64 executable";
#endif

// A link to a folder does not count as a folder, because lstat looks at the link itself.
bool folderItem(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The destination is checked first because a recursive copy into an existing folder would merge
// with its contents. Links are copied as links, not as what they point to.
void copyItem(const std::string& source, const std::string& destination) {
  if (Present(destination))
    Fail(std::strerror(EEXIST));
  std::error_code error;
  std::filesystem::copy(
      source, destination,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
      error);
  if (error)
    Fail(error.message());
}

// A 64-bit ELF program or shared object for this machine's processor.
bool hostExecutable(const std::string& path) {
  const std::string bytes = core::RegularFile(path, core::FinalLink::kRefuse).ReadHead(4096);
  if (bytes.size() < sizeof(Elf64_Ehdr))
    return false;
  const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(head, ELFMAG, SELFMAG) != 0 || head[EI_CLASS] != ELFCLASS64)
    return false;
  const bool little = head[EI_DATA] == ELFDATA2LSB;
  if (!little && head[EI_DATA] != ELFDATA2MSB)
    return false;
  // Reads a 16-bit header field in the file's own byte order. In a little-endian file the bytes 3E
  // 00 at offset 18 give 0x003E, which is 62 or EM_X86_64.
  const auto half = [&](std::size_t at) {
    return static_cast<std::uint16_t>(little ? head[at] | head[at + 1] << 8
                                             : head[at] << 8 | head[at + 1]);
  };
  // Offset 16 holds the object type and 18 the machine. ET_DYN has to be accepted because
  // position-independent programs carry it, just as shared objects do.
  const auto type = half(16);
  return (type == ET_EXEC || type == ET_DYN) && half(18) == kHostMachine;
}

// A missing key, a value of another type or an `info` that is no object all give the empty string,
// so callers need one comparison only.
std::string requireString(const Json& info, const char* key) {
  const Json value = info.is_object() ? info.value(key, Json()) : Json();
  return value.is_string() ? value.get<std::string>() : std::string();
}

// The package's model format as a whole number (1 when it does not say); anything that is not a
// number reads as 0, which the model install refuses.
long long modelFormat(const Json& description) {
  const Json format = description.value("model_format", Json(1));
  if (format.is_number_integer())
    return format.get<long long>();
  if (!format.is_number_float())
    return 0;
  // The range keeps the cast within long long, whose maximum is about 9.22e18. 2.7 becomes 2,
  // while 0.5 and NaN give 0.
  const double value = format.get<double>();
  return value >= 1 && value < 9e18 ? static_cast<long long>(value) : 0;
}

// The base data directory's move: from the old root (or the destination itself) through a
// staging folder of the destination.
struct DataMove {
  // The root that holds the data now; equal to `destination` for a first install and for an update
  // in place.
  std::string old;
  std::string destination;
  // Temporary folder where the new contents are assembled; the live data is not written to until
  // putDataInPlace.
  std::string stage;

  // Where an item comes from: the destination's own item when only it has one.
  std::string sourceOf(std::string_view name, const char* conflict) const {
    // An item present in two different roots is ambiguous and fails with `conflict` and its name.
    // An item in neither gives the old root's path, so callers still have to test it with Present.
    std::string fromOld = Join(old, name);
    if (old != destination && Present(Join(destination, name))) {
      if (Present(fromOld))
        Fail(conflict + std::string(name));
      return Join(destination, name);
    }
    return fromOld;
  }
};

using DataFingerprints = std::map<std::string, Json, std::less<>>;

DataMove startDataMove(const Installation& installation, Transaction& transaction,
                       const Json& plan) {
  DataMove move;
  move.destination = plan["destination"];
  const Json receipt = installation.receipt("base");
  const bool hasRoot = receipt.contains("root");
  // A receipt with a root counts even when the base is no longer installed, so data kept by an
  // earlier uninstall is found again. With neither, the destination serves as its own old root.
  move.old = installation.status("base")["installed"] == true || hasRoot ? installation.root("base")
                                                                         : move.destination;
  CheckRoot(move.old, installation.folders(), installation.test());
  CheckRoot(move.destination, installation.folders(), installation.test());
  // A recorded root that is gone may be on a disk that is not attached. Going on would treat the
  // user's data as empty and start afresh elsewhere.
  if (hasRoot && !Exists(move.old))
    Fail("原数据目录离线或已移动：" + move.old);
  move.stage = Join(transaction.temp(move.destination), "data");
  Make(move.stage);
  return move;
}

// Copies each data item into the stage, with a fingerprint of it as it was.
DataFingerprints copyIntoStage(const DataMove& move) {
  DataFingerprints recorded;
  for (const auto name : kBaseDataItems) {
    const std::string source = move.sourceOf(name, "原目录与所选目录有同名项目：");
    if (!Present(source))
      continue;
    // Items that do not exist get no entry, which checkUnchanged later reads as "was absent".
    Json& fingerprint = recorded[std::string(name)] = Json::object();
    // Taken before the copy, so that an edit made while copying shows up as a difference in
    // checkUnchanged.
    Fingerprint(source, "", fingerprint);
    VerifiedCopy(source, Join(move.stage, name));
  }
  return recorded;
}

// Fails when any data item changed, came or went while it was copied.
void checkUnchanged(const DataMove& move, const DataFingerprints& recorded) {
  for (const auto name : kBaseDataItems) {
    // The source is worked out again, so an item that has meanwhile turned up in both roots fails
    // here as a conflict.
    const std::string path = move.sourceOf(name, "数据发生冲突：");
    const auto found = recorded.find(name);
    if (!Present(path)) {
      if (found != recorded.end())
        Fail("数据在迁移期间发生变化，请重试：" + path);
      continue;
    }
    Json now = Json::object();
    Fingerprint(path, "", now);
    // No recorded entry means the item appeared during the run; unequal maps mean that a file
    // inside it was added, removed or edited.
    if (found == recorded.end() || found->second != now) {
      Fail("数据在迁移期间发生变化，请重试：" + path);
    }
  }
}

// The staged items replace the destination's; the old root's items and marker go.
void putDataInPlace(const DataMove& move, Transaction& transaction) {
  // The stage is listed afresh because prepareData may have written to it. A name that is no base
  // data item stops the run before it reaches the user's folder.
  for (const auto& name : Children(move.stage)) {
    if (!IsBaseDataItem(name))
      Fail("出现未识别的基础资源：" + name);
    transaction.replace(Join(move.stage, name), Join(move.destination, name));
  }
  // The items were copied, so the old root still has its own. When both roots are the same this
  // must be skipped, or it would remove what was just put in place.
  if (move.old != move.destination) {
    for (const auto name : kBaseDataItems) {
      if (Present(Join(move.old, name)))
        transaction.replace(std::nullopt, Join(move.old, name));
    }
    if (Present(Join(move.old, kMarkerName)))
      transaction.replace(std::nullopt, Join(move.old, kMarkerName));
  }
}

// The base data directory moved (or copied in place) into a staging folder of `destination`,
// prepared with the staged program's resources, re-checked and put in place.
void migrateData(const Installation& installation, Transaction& transaction, const Json& plan,
                 const std::string& stagedProgram, const MaintenanceServices& services) {
  const bool confirm = plan.value("needs_directory_confirmation", false);
  const DataMove move = startDataMove(installation, transaction, plan);
  const DataFingerprints recorded = copyIntoStage(move);
  std::string error;
  // Works on the stage alone, with the new program's resources, so a failure here leaves the live
  // data as it was.
  if (!Require(services.prepareData, "准备数据目录")(Join(stagedProgram, "Contents/Resources"),
                                                     Join(move.stage, "config.txt"), &error)) {
    Fail(error.empty() ? "准备基础数据失败。" : error);
  }
  // In a folder the user had to confirm, the files already there win over the staged ones.
  // ".tolvane" is left out and stays as staged.
  if (confirm) {
    for (const auto name : kBaseDataItems) {
      if (name != ".tolvane")
        PreserveExisting(Join(move.destination, name), Join(move.stage, name));
    }
  }
  // Runs right before the first replacement, so that changes made during preparation are noticed
  // as well as those made during the copy.
  checkUnchanged(move, recorded);
  putDataInPlace(move, transaction);
}

// The replaced program becomes the one backup; older backups are set aside, deleted with the
// committed transaction and put back with an undone one.
void keepBackup(const Installation& installation, Transaction& transaction, const Json& plan) {
  for (const auto& old : plan.value("backups_removed", Json::array())) {
    NoLinks(old.get<std::string>());
    transaction.replace(std::nullopt, old);
  }
  for (const auto& backup : plan.value("backups", Json::array())) {
    const std::string path = backup["path"];
    NoLinks(path);
    transaction.make(Parent(path));
    // Staged in a temporary folder obtained for the backup's own parent and proven equal there, so
    // the final path receives a finished copy.
    const std::string staged = Join(transaction.temp(Parent(path)), LastComponent(path));
    VerifiedCopy(installation.program(), staged);
    transaction.replace(staged, path);
  }
}

void installBase(const Installation& installation, Transaction& transaction, const Json& plan,
                 const std::string& payload, const std::string& version,
                 const MaintenanceServices& services) {
  const std::string fresh = Join(payload, "Tolvane.app");
  if (Inspect(fresh, true) != version)
    Fail("基础包版本不匹配。");
  const std::string staged = Join(transaction.temp(Parent(installation.program())), "Tolvane.app");
  CopyBundle(fresh, staged);
  // CopyBundle compares nothing itself, so the copy has to pass the same inspection as the
  // package's program.
  if (Inspect(staged, true) != version)
    Fail("复制后的基础包版本不匹配。");
  KeepCpuBackendsForThisProcessor(staged);

  const std::string& program = installation.program();
  // Only a program of the layout before receipts carries the extension's models; the models a
  // receipted program ships for itself are replaced with it.
  if (installation.status("base")["legacy"] == true &&
      Exists(Join(program, "Contents/Resources/Models")) &&
      installation.status("sentence")["installed"] != true) {
    // Files to take over, with the digests they must have; a model name without a known legacy
    // digest is left out.
    Json files = Json::object();
    for (const auto name : kModelFiles) {
      if (const auto digest = KnownLegacyModelDigest(name); !digest.empty()) {
        files[std::string(name)] = digest;
      }
    }
    // These models lie inside the old program, so they have to be handed over before it is
    // replaced. The format is given as 1, the value modelFormat also uses for a package that names
    // none.
    Require(services.installModels, "整句扩展模型安装")(
        installation, transaction,
        ModelInstall{Join(program, "Contents/Resources/Models"), files, 1,
                     Join(program, "Contents/Resources/Licenses"), installation.root("sentence"),
                     Inspect(program, false)});
  }
  // The order matters: the migration reads the staged program's resources and the backup copies
  // the installed program, so both must come before the staged one takes its place.
  migrateData(installation, transaction, plan, staged, services);
  keepBackup(installation, transaction, plan);
  transaction.replace(staged, program);
  // The same receipt becomes the marker in the data root and the account's saved receipt, so both
  // carry the same id.
  const Json receipt =
      Mark(transaction, plan["destination"], "base", version, installation.receipt("base"));
  installation.save(transaction, "base", receipt);
}

void installEntries(const Installation& installation, Transaction& transaction,
                    const std::string& component, const std::string& payload, bool generic) {
  for (const std::string kind : {"base", "sentence"}) {
    const std::string entry = installation.entry(kind);
    NoLinks(entry);
    // The installed component's entry is always refreshed. The other component's entry is only
    // added when that component is installed and its entry is missing.
    const bool other = kind != component;
    if (other && installation.status(kind)["installed"] != true)
      continue;
    const std::string identifier = std::string(kEntryIdentifierPrefix) + kind;
    const bool exists = Present(entry);
    // An application with another identifier at this path belongs to someone else and is not
    // overwritten.
    if (exists && BundleIdentifier(entry) != identifier) {
      Fail("维护入口已被其他应用占用：" + entry);
    }
    if (other && exists)
      continue;
    std::string source = Join(payload, "Maintenance/" + kind + ".app");
    // A generic package may come without this entry. An existing one is then kept; otherwise the
    // entry is taken from the payload of the application that is running.
    if (BundleIdentifier(source) != identifier) {
      if (!generic)
        Fail("安装包缺少对应组件的维护入口。");
      if (exists)
        continue;
      std::filesystem::path tool = platform::ExecutablePath();
      // Three parents up lead from the tool to its bundle: X.app/Contents/MacOS/tool gives X.app.
      const std::string container = tool.parent_path().parent_path().parent_path().string();
      source = Join(container, "Contents/Resources/Payload/Maintenance/" + kind + ".app");
      if (BundleIdentifier(source) != identifier) {
        Fail("请从新版 DMG 打开安装程序，以创建缺少的维护入口。");
      }
    }
    const std::string staged = Join(transaction.temp(Parent(entry)), "Maintenance.app");
    CopyBundle(source, staged);
    // Checks the copy rather than the source, so that damage done while copying is caught before
    // the entry is replaced.
    VerifyBundleManifest(staged);
    transaction.replace(staged, entry);
  }
}

}  // namespace

void InstallComponent(const Installation& installation, Transaction& transaction,
                      const Json& options, const Json& plan, const MaintenanceServices& services) {
  const std::string package = plan["package"];
  const std::string component = options["component"];
  // Comes before anything is read from the package, so the description and payload used below are
  // those its manifest lists.
  VerifyBundleManifest(package);
  const Json description = Package(package, component);
  const std::string payload = Join(package, "Contents/Resources/Payload");
  const std::string version = description["version"];
  const bool generic = AppIdentity(Join(payload, "Maintenance.app"), kInstallerIdentifier);
  if (component == "sentence") {
    Require(services.installModels, "整句扩展模型安装")(
        installation, transaction,
        ModelInstall{Join(payload, "Models"), description.value("files", Json::object()),
                     modelFormat(description), Join(payload, "Licenses"), plan["destination"],
                     version});
  } else {
    installBase(installation, transaction, plan, payload, version, services);
  }
  installEntries(installation, transaction, component, payload, generic);
  // An application at the installer's path goes only if it has the installer's identity; anything
  // else there stays.
  if (AppIdentity(installation.installer(), kInstallerIdentifier)) {
    transaction.replace(std::nullopt, installation.installer());
  }
}

std::string Inspect(const std::string& application, bool verify) {
  NoLinks(application);
  if (!folderItem(application))
    Fail("Expected an app directory");
  const std::string infoPath = Join(application, "Contents/Info.plist");
  const std::string executable = Join(application, "Contents/MacOS/Tolvane");
  NoLinks(infoPath);
  NoLinks(executable);
  Json info;
  // An unreadable property list leaves `info` null. Its fields then read as empty strings and the
  // identity check below refuses the bundle.
  try {
    info = ReadPlist(infoPath);
  } catch (const std::exception&) {
  }
  std::string version = requireString(info, "CFBundleShortVersionString");
  if (requireString(info, "CFBundleIdentifier") != kProgramIdentifier ||
      requireString(info, "CFBundleExecutable") != "Tolvane" || version.empty()) {
    Fail("Invalid Tolvane bundle identity/version");
  }
  // Without `verify` only identity and version are checked, which is how installBase reads the
  // version of the legacy program whose models it takes over.
  if (verify) {
    struct stat status {};
    if (lstat(executable.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_mode & S_IXUSR) == 0 || !hostExecutable(executable)) {
      Fail(kMissingExecutable);
    }
    VerifyBundleManifest(application);
  }
  return version;
}

Json Mark(Transaction& transaction, const std::string& root, std::string_view kind,
          const std::string& version, const Json& previousReceipt) {
  // The id survives updates and moves. A first install, or a receipt whose id is no string, gets a
  // new random one.
  const Json previousId =
      previousReceipt.is_object() ? previousReceipt.value("id", Json()) : Json();
  Json receipt = {
      {"component", kind},
      {"version", version},
      {"root", root},
      {"id", previousId.is_string() ? previousId.get<std::string>() : platform::RandomUuidString()},
      {"installed", true}};
  const std::string staged = Join(transaction.temp(root), "owner");
  WritePlist(receipt, staged);
  transaction.replace(staged, Join(root, kMarkerName));
  return receipt;
}

namespace {

// Walks the whole tree, noting every item it cannot fingerprint, so that one failure names them
// all rather than the first.
void FingerprintInto(const std::string& path, const std::string& relative, Json& fingerprint,
                     std::vector<std::string>& problems) {
  // The catch is per item, so one unreadable file does not keep its siblings from being examined.
  // A folder "a" holding "b" gives the keys "", "a" and "a/b"; modes and times are not recorded.
  try {
    NoLinks(path);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      problems.push_back("无法读取文件：" + path);
    } else if (S_ISREG(info.st_mode)) {
      fingerprint[relative] = Digest(path);
    } else if (S_ISDIR(info.st_mode)) {
      fingerprint[relative] = "directory";
      for (const auto& name : Children(path))
        FingerprintInto(Join(path, name), relative.empty() ? name : relative + "/" + name,
                        fingerprint, problems);
    } else {
      problems.push_back("目录内有不支持迁移的文件：" + path);
    }
  } catch (const std::runtime_error& failure) {
    // An interrupt has to end the walk at once instead of being collected as one more problem.
    if (TLInterrupted)
      throw;
    problems.emplace_back(failure.what());
  }
}

}  // namespace

// Throws one message with a line per problem. Entries gathered before that stay in `fingerprint`,
// so it is of use only after a normal return.
void Fingerprint(const std::string& path, const std::string& relative, Json& fingerprint) {
  std::vector<std::string> problems;
  FingerprintInto(path, relative, fingerprint, problems);
  if (problems.empty())
    return;
  std::string message;
  for (const std::string& problem : problems)
    message += (message.empty() ? "" : "\n") + problem;
  Fail(message);
}

void VerifiedCopy(const std::string& source, const std::string& destination) {
  NoLinks(source);
  NoLinks(destination);
  Json before = Json::object();
  // Both trees are fingerprinted from an empty relative path, so their keys match although the
  // folders differ.
  Fingerprint(source, "", before);
  copyItem(source, destination);
  Json after = Json::object();
  Fingerprint(destination, "", after);
  if (before != after)
    Fail("复制后校验失败：" + destination);
}

// Merges item by item. If `source` has a changed A and a new B while `destination` has A and C,
// the result holds the source's A and B and keeps C.
void PreserveExisting(const std::string& source, const std::string& destination) {
  if (!Present(source))
    return;
  if (!Present(destination))
    return VerifiedCopy(source, destination);
  const bool sourceFolder = folderItem(source);
  // A file on one side and a folder on the other cannot be merged, and neither is dropped
  // silently.
  if (sourceFolder != folderItem(destination)) {
    Fail("所选目录的文件与安装内容冲突：" + source);
  }
  if (sourceFolder) {
    for (const auto& name : Children(source)) {
      PreserveExisting(Join(source, name), Join(destination, name));
    }
  } else if (Digest(source) != Digest(destination)) {
    // VerifiedCopy needs a free destination, so the prepared file has to go first. Files with
    // equal digests are left alone.
    Remove(destination);
    VerifiedCopy(source, destination);
  }
}

// The result is not compared with the source; callers prove it with Inspect or
// VerifyBundleManifest.
void CopyBundle(const std::string& source, const std::string& destination) {
  NoLinks(source);
  NoLinks(destination);
  copyItem(source, destination);
}

}  // namespace tolvane::maintenance
