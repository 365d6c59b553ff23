#include "catalog/data_directory/data_directory_preparation.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "catalog/data_directory/data_layout_support.h"
#include "catalog/data_directory/data_leftovers.h"
#include "catalog/data_directory/layout_migration.h"
#include "catalog/data_directory/safe_relative_path.h"
#include "catalog/data_directory/undecodable_skin.h"
#include "catalog/data_directory/undecodable_table.h"
#include "catalog/data_directory/unusable_data_file.h"
#include "catalog/profile/profile_files.h"
#include "catalog/profile/unreadable_profile.h"
#include "catalog/settings/catalog_text.h"
#include "catalog/settings/input_option_definitions.h"
#include "catalog/settings/property_list_file.h"
#include "catalog/settings/shortcut_rules.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/settings/config_defaults.h"
#include "core/table/settings/private_folders.h"
#include "platform/file_lock.h"
#include "platform/property_list.h"
#include "platform/set_aside_file.h"
#include "platform/sha256.h"
#include "platform/system_log.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr char kManifestName[] = "editable-resources.json";
constexpr char kDataFileKind[] = "数据文件";

fs::path Utf8Path(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::u16string_view ConfigDefault(std::u16string_view key) {
  for (const auto& [name, value] : core::ConfigDefaults)
    if (name == key)
      return value;
  return {};
}

bool ConfigDefaultPresent(std::u16string_view key) {
  for (const auto& entry : core::ConfigDefaults)
    if (entry.first == key)
      return true;
  return false;
}

std::string BundleVersion(const fs::path& resources) {
  try {
    platform::PropertyValue info =
        catalog::ReadPropertyListFile(resources.parent_path() / "Info.plist");
    if (const platform::PropertyValue* version = info.Find("CFBundleVersion"))
      if (const std::string* text = version->Get<std::string>())
        return *text;
  } catch (const std::exception&) {
  }
  return "development";
}

// Inode and birth time of the resource folder, links followed; a file system without birth
// times gives the status-change time, which a fresh installation renews as well.
std::optional<std::string> InstallationIdentity(const fs::path& resources) {
  struct statx status {};
  if (::statx(AT_FDCWD, resources.c_str(), 0, STATX_INO | STATX_BTIME | STATX_CTIME, &status) != 0)
    return std::nullopt;
  statx_timestamp birth = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_ctime;
  return std::to_string(status.stx_ino) + "-" + std::to_string(birth.tv_sec) + "-" +
         std::to_string(birth.tv_nsec);
}

// A preparation of one data root, holding the layout lock for its whole life.
class Preparation {
 public:
  Preparation(fs::path resources, fs::path configuration, platform::Error* error)
      : resources_(std::move(resources)),
        configuration_(std::move(configuration)),
        root_(configuration_.parent_path()),
        error_(error) {}

  bool Run() {
    if (!Lock())
      return false;
    TLSweepDataLeftovers(root_);
    if (!ReadManifest() || !ReadBaseline() || !ComputeStamp() || !ParseManifest())
      return false;
    // A file set aside is installed afresh below, however current the rest is.
    if (!SetAsideUnusableResources() && storedStamp_ == stamp_ && baselineRead_)
      return true;
    bool settingsFiles = configuration_.filename() == Utf8Path("config.txt");
    if (settingsFiles) {
      // Settings files are rewritten under the settings lock, as every settings writer does.
      std::optional<platform::FileLock> settingsLock = SettingsLock();
      if (!settingsLock || (!storedStamp_ && !Migrate()) || !FillSettingsDefaults())
        return false;
    }
    return InstallResources() && Record();
  }

 private:
  bool Lock() {
    fs::path lock = Utf8Path(".tolvane/layout.lock");
    if (!TLSafeRelativePath(root_, lock) || core::CreatePrivateFolders(root_ / ".tolvane"))
      return TLDataLayoutFail(error_, "无法打开栖桐数据目录。");
    try {
      layoutLock_.emplace(platform::FileLock::Acquire(root_ / lock));
    } catch (const std::exception&) {
      return TLDataLayoutFail(error_, "无法锁定数据目录。");
    }
    return true;
  }

  std::optional<platform::FileLock> SettingsLock() {
    fs::path lock = configuration_;
    lock += ".lock";
    try {
      return platform::FileLock::Acquire(lock);
    } catch (const std::exception&) {
      TLDataLayoutFail(error_, "无法锁定数据目录。");
      return std::nullopt;
    }
  }

  bool ReadManifest() {
    std::error_code code;
    std::optional<std::string> bytes = TLReadWholeFile(resources_ / kManifestName, code);
    if (!bytes)
      return platform::FailPosix(error_, code);
    manifestBytes_ = std::move(*bytes);
    return true;
  }

  bool ReadBaseline() {
    fs::path file = root_ / ".tolvane" / "baseline.json";
    std::error_code code;
    if (!fs::exists(fs::symlink_status(file, code)))
      return true;
    std::optional<std::string> bytes = TLReadWholeFile(file, code);
    json parsed = bytes ? json::parse(*bytes, nullptr, false) : json();
    if (!parsed.is_object()) {
      // Without a baseline every resource that differs counts as the user's and is kept, so a
      // damaged one is set aside and the start goes on; the next record writes it afresh.
      if (!platform::SetFileAside(file))
        return TLDataLayoutFail(error_, "数据资源基线无法读取。");
      platform::LogToSystem("栖桐数据资源基线无法读取，已移开并重新记录。");
      return true;
    }
    baseline_ = std::move(parsed);
    baselineRead_ = true;
    return true;
  }

  bool ComputeStamp() {
    std::optional<std::string> identity = InstallationIdentity(resources_);
    if (!identity)
      return TLDataLayoutFail(error_, resources_.string());
    stamp_ =
        platform::Sha256Hex(manifestBytes_) + "-" + BundleVersion(resources_) + "-" + *identity;
    std::error_code code;
    storedStamp_ = TLReadWholeFile(root_ / ".tolvane" / "editable-resources.version", code);
    return true;
  }

  bool ParseManifest() {
    manifest_ = json::parse(manifestBytes_, nullptr, false);
    if (!manifest_.is_object())
      return TLDataLayoutFail(error_, "随包资源清单无效。");
    return true;
  }

  bool Migrate() {
    fs::path backup = Utf8Path(kLayoutBackupFolder);
    if (!TLSafeRelativePath(root_, backup))
      return TLDataLayoutFail(error_, "迁移目标不可用：" + std::string(kLayoutBackupFolder));
    return TLMigrateOlderLayout(root_, configuration_, root_ / backup, error_);
  }

  json Defaults() const {
    json defaults = TLDefaultInputOptions();
    defaults["fontSize"] = TLDefaultAppearanceFontSize();
    defaults["fontSequence"] = json::array({"#LXGWWenKaiGBScreen"});
    defaults["shortcuts"] = TLDefaultShortcuts();
    defaults["skin"] = TLDefaultSkinName();
    defaults["vertical"] = true;
    defaults["showAnnotations"] = true;
    return defaults;
  }

  bool FillSettingsDefaults() {
    std::optional<SettingsDocument> read = TLReadProfile(configuration_, error_);
    // A damaged settings file must not keep the program from starting.
    if (!read && TLSetAsideUnreadableProfile(configuration_))
      read = TLReadProfile(configuration_, error_);
    if (!read)
      return false;
    json settings = storedStamp_ ? json::object() : Defaults();
    settings.update(*read);
    if (!settings.contains("schema"))
      settings["schema"] = "桐码单字";
    if (!settings.contains("ordinarySelectionKeys"))
      settings["ordinarySelectionKeys"] = TLDefaultInputOptions()["ordinarySelectionKeys"];
    std::error_code code;
    if (fs::exists(configuration_, code) && settings == *read)
      return true;
    return TLWriteProfile(configuration_, settings, error_);
  }

  // The built-in files that cannot serve: a folder or FIFO in the place of one is passed over;
  // a file that cannot be read, a table of no text and no code and a skin that is no skin
  // archive are set aside. Whether one was set aside, to be installed again.
  bool SetAsideUnusableResources() {
    bool setAside = false;
    for (const auto& [destination, entry] : manifest_.items()) {
      const fs::path relative = Utf8Path(destination);
      if (!TLSafeRelativePath(root_, relative) || TLPassOverIrregularFile(root_ / relative))
        continue;
      if (TLSetAsideUnreadableFile(root_ / relative, kDataFileKind) ||
          SetAsideUndecodable(destination, root_ / relative))
        setAside = true;
    }
    return setAside;
  }

  static bool SetAsideUndecodable(const std::string& destination, const fs::path& file) {
    if (destination.starts_with("码表/") &&
        (destination.ends_with(".txt") || destination.ends_with(".dict.yaml")))
      return TLSetAsideUndecodableTable(file).has_value();
    if (destination.starts_with("Skins/") && destination.ends_with(".ssf"))
      return TLSetAsideUndecodableSkin(file).has_value();
    return false;
  }

  bool InstallResources() {
    for (const auto& [destination, entry] : manifest_.items())
      if (!InstallResource(destination, entry))
        return false;
    return true;
  }

  bool InstallResource(const std::string& destination, const json& entry) {
    std::string source = entry.is_object() && entry.value("source", json()).is_string()
                             ? entry["source"].get<std::string>()
                             : std::string();
    std::string digest = entry.is_object() && entry.value("sha256", json()).is_string()
                             ? entry["sha256"].get<std::string>()
                             : std::string();
    if (!TLSafeRelativePath(resources_, Utf8Path(source)) ||
        !TLSafeRelativePath(root_, Utf8Path(destination)))
      return TLDataLayoutFail(error_, "资源路径无效：" + destination);
    fs::path target = root_ / Utf8Path(destination);
    std::error_code code;
    std::optional<std::string> current;
    if (fs::exists(fs::symlink_status(target, code))) {
      try {
        current = platform::Sha256HexOfFile(target);
      } catch (const std::system_error& failure) {
        // What cannot be read is not replaced: it is the user's, and the start goes on.
        platform::LogToSystem("栖桐数据文件无法读取，保持原样：" + target.string() + "（" +
                              failure.code().message() + "）");
        return true;
      }
    }
    json recorded = baseline_.value(destination, json());
    if (current == digest) {
      baseline_[destination] = digest;
      return true;
    }
    if (current && !(recorded.is_string() && recorded.get<std::string>() == *current))
      return true;  // the user changed it
    std::optional<std::string> bytes = TLReadWholeFile(resources_ / Utf8Path(source), code);
    if (!bytes || platform::Sha256Hex(*bytes) != digest)
      return TLDataLayoutFail(error_, "随包文件校验失败：" + source);
    if (std::error_code made = core::CreatePrivateFolders(target.parent_path()))
      return platform::FailPosix(error_, made);
    if (!core::WriteFileAtomically(target, *bytes))
      return platform::FailPosix(error_, {errno, std::generic_category()});
    baseline_[destination] = digest;
    return true;
  }

  // The baseline first: a stamp must never vouch for resources the baseline does not record.
  bool Record() {
    fs::path hidden = root_ / ".tolvane";
    if (!core::WriteFileAtomically(hidden / "baseline.json", baseline_.dump()) ||
        !core::WriteFileAtomically(hidden / "editable-resources.version", stamp_))
      return platform::FailPosix(error_, {errno, std::generic_category()});
    return true;
  }

  fs::path resources_;
  fs::path configuration_;
  fs::path root_;
  platform::Error* error_;
  std::optional<platform::FileLock> layoutLock_;
  std::string manifestBytes_;
  json manifest_;
  json baseline_ = json::object();
  bool baselineRead_ = false;
  std::string stamp_;
  std::optional<std::string> storedStamp_;
};

}  // namespace

bool TLPrepareDataDirectory(const fs::path& resources, const fs::path& configuration,
                            platform::Error* error) {
  return Preparation(resources, configuration, error).Run();
}

double TLDefaultAppearanceFontSize() {
  std::string text = U8(ConfigDefault(u"字体大小"));
  double size = 0;
  auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (code != std::errc() || end != text.data() + text.size() || !std::isfinite(size) || size < 3 ||
      size > 200)
    return 20;
  return size;
}

std::string TLDefaultSkinName() {
  if (!ConfigDefaultPresent(u"SSF皮肤"))
    return {};
  return U8(ConfigDefault(u"SSF皮肤"));
}

}  // namespace tolvane::catalog
