/*
 * Goes through a schema's library folder before loading and sorts its files by name into journal,
 * adjustments and table sources. The kinds share two steps, passing over what is no regular file
 * and setting aside what cannot be read, and then get a content check of their own. Other files
 * are left alone.
 */
#include "catalog/library/schema_folder_check.h"

#include <exception>
#include <string>
#include <system_error>

#include "catalog/data_directory/undecodable_table.h"
#include "catalog/data_directory/unusable_data_file.h"
#include "catalog/library/native_schema_library.h"
#include "core/learning/sentence_learning_store.h"
#include "core/table/text/regular_file.h"
#include "platform/set_aside_file.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

constexpr char kJournalKind[] = "自学习记录";

// A journal that does not parse fails every learning and is never mended by the program; a fresh
// one takes its place. One above the journal's limit stays: the maintenance tool exports it.
void CheckLearningJournal(const fs::path& file) {
  // The order matters: a FIFO must be passed over before anything tries to read it. Either result
  // being true means the file is dealt with.
  if (TLPassOverIrregularFile(file) || TLSetAsideUnreadableFile(file, kJournalKind))
    return;
  const core::RegularFileRead read =
      core::TryReadRegularFile(file, core::SentenceLearningStore::kJournalLimit);
  if (!read)
    return;
  // Parsed only to see whether it throws; the result is dropped.
  try {
    core::SentenceLearningStore::parse(read.bytes, true);
  } catch (const std::exception& failure) {
    platform::SetAsideForUser(file, kJournalKind,
                              std::string("无法解析（") + failure.what() + "）");
  }
}

void CheckFile(const fs::path& file) {
  const std::u8string name = file.filename().u8string();
  const std::string utf8(name.begin(), name.end());
  // The two user files need branches of their own, since TLTableSourceName refuses their names.
  if (utf8 == kLearningJournalName) {
    CheckLearningJournal(file);
  } else if (utf8 == kAdjustmentFileName) {
    if (!TLPassOverIrregularFile(file) && !TLSetAsideUnreadableFile(file, "用户调整文件"))
      TLSetAsideUndecodableAdjustments(file);
  } else if (!utf8.starts_with(".") && TLTableSourceName(utf8)) {
    if (!TLPassOverIrregularFile(file) && !TLSetAsideUnreadableFile(file, "码表"))
      TLSetAsideUndecodableTable(file);
  }
}

}  // namespace

void TLCheckSchemaFolderFiles(const fs::path& folder) {
  std::error_code code;
  fs::directory_iterator entries(folder, code);
  // A missing or unlistable folder sets `code` and the loop does not run. A file set aside no
  // longer has a name that CheckFile acts on, so meeting it again does nothing.
  for (auto entry = entries; !code && entry != fs::directory_iterator(); entry.increment(code))
    CheckFile(entry->path());
}

}  // namespace tolvane::catalog
