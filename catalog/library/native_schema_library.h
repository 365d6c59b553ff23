#pragma once

// The native schema library: "码表" beside the settings file, one folder per native schema
// (built-in or the user's) plus the Rime user folder "Rime", which is no schema. Free functions
// for the names, folders, discovery, change stamps, list order and import of a schema folder.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace tolvane::catalog {

inline constexpr std::string_view kNativeImportErrorDomain = "TolvaneNativeImport";
inline constexpr std::size_t kImportEntryLimit = 4096;
inline constexpr std::uintmax_t kImportByteLimit = 268435456;  // 256 MiB

// "桐码单字", "桐码字词", "五笔86", "桐字-繁体优先", "桐整句", "五笔86整句", in list order.
const std::vector<std::string>& TLBuiltinNativeSchemas();

// Non-empty, at most 240 UTF-8 bytes, not "Rime" in any case, not beginning "." or "Rime · ",
// without "/", "\", ":" or a control character.
bool TLValidNativeSchemaName(std::string_view name);

// The settings file's folder + "码表".
std::filesystem::path TLNativeSchemaLibrary(const std::filesystem::path& settingsFile);

// A schema's folder: the library's for a user schema; for a built-in one the library's when it
// is a real folder with a table source, else the bundle's tables folder. Nothing for an
// invalid name.
std::optional<std::filesystem::path> TLNativeSchemaDirectory(
    const std::filesystem::path& tables, const std::filesystem::path& settingsFile,
    std::string_view name);

// Whether a file of that name is a table source: ".txt" or ".dict.yaml" (ASCII compared without
// case), neither "构词.txt", "补充语料.txt" nor a learning or user file.
bool TLTableSourceName(const std::string& name);

// Whether the folder holds a visible regular ".txt" or ".dict.yaml" table source that is neither
// "构词.txt", "补充语料.txt" nor a learning or user file.
bool TLNativeSchemaHasSource(const std::filesystem::path& folder);

// The valid, non-link schema folders with a source, in plain name order; empty without a
// library; nothing when it cannot be listed.
std::optional<std::vector<std::string>> TLDiscoverNativeSchemas(
    const std::filesystem::path& settingsFile);

// Name to change stamp (one record per table source: name, device, inode, size, modification
// and status-change times); nothing when a folder or a source cannot be read.
std::optional<std::map<std::string, std::string>> TLNativeSchemaStamps(
    const std::filesystem::path& settingsFile, const std::vector<std::string>& names);

// Built-in names first (when the tables folder is the library, only those discovered), then
// the discovered names once each.
std::vector<std::string> TLOrderedNativeSchemas(const std::filesystem::path& tables,
                                                const std::filesystem::path& settingsFile,
                                                const std::vector<std::string>& discovered);

// The user's files of a schema's library folder.
inline constexpr char kAdjustmentFileName[] = "用户调整.txt";
inline constexpr char kLearningJournalName[] = "自学习-栖桐输入法.txt";

// Copies a folder into the library as a new schema, checked (at most 4096 entries and 256 MiB,
// no links or special files, loads with a coded entry); the schema appears only by a final
// exclusive rename. The new folder, or nothing with the error filled.
std::optional<std::filesystem::path> TLImportNativeSchemaDirectory(
    const std::filesystem::path& source, const std::filesystem::path& settingsFile,
    platform::Error* error);

}  // namespace tolvane::catalog

namespace tolvane {

// Learning and user files ("自学习…", "用户调整…", ".varnel-user…", ".varnel-learning…",
// ".tolvane-learning…", ASCII compared without case) are never table sources.
bool isLearningFile(std::u16string_view name);

}  // namespace tolvane
