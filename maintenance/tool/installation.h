#pragma once

// One account's installation: its home folder and the fixed places under it, as
// platform/user_folders.h names them (the program, the maintenance entry applications, the state
// folder with the install receipts and the journal),
// the two component roots the receipts name, and how each component's status is derived from
// receipt, marker and what lies on disk. Also the small checks that plan and install share:
// bundle identity, the installer package description and a file's SHA-256.

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_folders.h"

namespace tolvane::maintenance {

class Transaction;
using Json = nlohmann::json;

// The names in a data directory that belong to the product; the later ones are earlier layouts'.
inline constexpr std::array<std::string_view, 22> kBaseDataItems = {"码表",
                                                                    "Skins",
                                                                    "字体",
                                                                    "拼音反查码表",
                                                                    "Logs",
                                                                    ".tolvane",
                                                                    "config.txt",
                                                                    "config.txt.lock",
                                                                    "selection.json",
                                                                    "rime-options.json",
                                                                    "rime-options.json.lock",
                                                                    "自定义选重键.txt",
                                                                    ".profile-pending.json",
                                                                    "UserLexicons",
                                                                    "NativeTables",
                                                                    "Rime",
                                                                    "Fonts",
                                                                    "RimeLogs",
                                                                    "preferences.json",
                                                                    "Rime.runtime.lock",
                                                                    "preferences.json.lock",
                                                                    "备份"};
inline constexpr std::array<std::string_view, 2> kModelFiles = {"sentence-fivegram-mobile.bin",
                                                                "sentence-qwen-q8.gguf"};
inline constexpr std::array<std::string_view, 2> kModelLicences = {"Qwen3-LICENSE.txt",
                                                                   "llama.cpp-LICENSE.txt"};
inline constexpr std::string_view kMarkerName = ".tolvane-component.plist";
inline constexpr std::string_view kProgramIdentifier = "org.tolvane.inputmethod.Tolvane";
inline constexpr std::string_view kInstallerIdentifier = "org.tolvane.installer";
inline constexpr std::string_view kEntryIdentifierPrefix = "org.tolvane.maintenance.";

bool IsBaseDataItem(std::string_view name);

// Digests of the models that programs of the layout before receipts carried inside themselves;
// used where no receipt lists digests. Empty for an unknown name.
std::string_view KnownLegacyModelDigest(std::string_view name);

// ["base", "sentence"] for "both", else the one kind.
std::vector<std::string> Kinds(std::string_view component);

class Installation {
 public:
  // Built from the option dictionary: "test-root" (which must lie inside the project's build
  // folder) makes an isolated home whose folders are the XDG defaults under it; "offline-user"
  // requires an accessible home. Every fixed
  // place is checked for symbolic links.
  explicit Installation(const Json& options);

  const std::string& home() const { return home_; }
  // Every folder of the home, the default data root among them.
  const platform::UserFolders& folders() const { return folders_; }
  const std::string& stateFolder() const { return stateFolder_; }
  const std::string& program() const { return program_; }
  const std::string& installer() const { return installer_; }
  const std::string& journal() const { return journal_; }
  // The folder of the program backups that updates and repairs keep, one per component.
  const std::string& backups() const { return backups_; }
  // Where the backup of the replaced program is kept.
  std::string programBackup() const;
  // A test root was given.
  bool test() const { return test_; }
  // Not the running user's live installation: input sources and programs are left alone.
  bool offline() const { return offline_; }

  // The kind's receipt: {} without a file, {"damaged": true} when invalid.
  Json receipt(std::string_view kind) const;
  std::string receiptPath(std::string_view kind) const;
  // The receipt's "root", else the default root of the kind.
  std::string root(std::string_view kind) const;
  // The kind's maintenance entry application, beside the program.
  std::string entry(std::string_view kind) const;
  // {"component", "root", "installed", "legacy", "damaged", "version", "receipt"}.
  Json status(std::string_view kind) const;
  // Writes the receipt into a staging folder of the state folder and puts it in place.
  void save(Transaction& transaction, std::string_view kind, const Json& receipt) const;

 private:
  std::string home_;
  std::string stateFolder_;
  std::string program_;
  std::string installer_;
  std::string journal_;
  std::string backups_;
  platform::UserFolders folders_;
  bool test_ = false;
  bool offline_ = false;
};

// Whether the folder holds exactly one entry and that entry is the installed sentence root.
bool OnlyExtension(const Installation& installation, const std::string& path);

// Whether the application's "Contents/Info.plist" names `identifier` (false when unreadable).
bool AppIdentity(const std::string& application, std::string_view identifier);
// The application's "CFBundleIdentifier", or empty.
std::string BundleIdentifier(const std::string& application);

// The installer's "Contents/Resources/Payload/Package.plist" for `kind`, checked.
Json Package(const std::string& installer, std::string_view kind);

// The file's SHA-256 as 64 lower-case hexadecimal digits, read in chunks of at most 1 MiB;
// stops with "维护已停止。" when interrupted.
std::string Digest(const std::string& path);

// The folder below which test roots must lie (the project's build folder); tests may narrow it.
const std::string& TestRootBound();

}  // namespace tolvane::maintenance
