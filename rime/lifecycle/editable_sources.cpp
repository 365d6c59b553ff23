/*
 * Seeds the user folder with schema sources, using two marker files to make the copy restartable.
 * The pending marker is written before the first copy and removed after the done marker is in
 * place, so CopyNeeded recognises an interrupted run. Files already present are skipped, which
 * lets a repeated run fill only the gaps.
 */
#include "rime/lifecycle/editable_sources.h"

#include <array>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/table/settings/atomic_file_write.h"
#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"
#include "rime/rime_text.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
namespace {

constexpr std::array<const char*, 3> kEditableSources = {"tung", "tungci", "pinyin_simp"};

[[noreturn]] void FailWith(const std::error_code& error) {
  throw std::runtime_error(error.message());
}

// Markers are empty; only their existence is tested.
void WriteMarker(const fs::path& path) {
  if (!core::WriteFileAtomically(path, std::string_view{})) {
    FailWith(std::error_code(errno, std::generic_category()));
  }
}

// Copies `from` to `to` through a hidden temporary file beside `to`; an existing `to` wins.
void CopyWhole(const fs::path& from, const fs::path& to) {
  fs::path temporary =
      to.parent_path() / ("." + to.filename().string() + ".copy-" + platform::RandomUuidString());
  std::error_code error;
  fs::copy_file(from, temporary, fs::copy_options::none, error);
  if (error)
    FailWith(error);
  error = platform::RenameExclusively(temporary, to);
  // Runs before the error check, so the temporary file is discarded when the rename failed; after
  // a successful rename there is nothing left to remove.
  fs::remove(temporary);
  if (error && error != std::errc::file_exists)
    FailWith(error);
}

bool CopyNeeded(const fs::path& user, bool userExisted) {
  if (!userExisted)
    return true;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(user))
    names.push_back(entry.path().filename());
  // A failed first attempt leaves the folder empty: it is still new.
  if (names.empty())
    return true;
  if (fs::exists(user / kEditableSourcesPending))
    return true;
  // A single top-level schema source is enough to leave the folder alone.
  bool hasSource = false;
  for (const auto& name : names)
    hasSource = hasSource || EndsWith(name, ".schema.yaml");
  return !hasSource && fs::exists(user / "build" / "tung.schema.yaml");
}

}  // namespace

void PrepareEditableSources(const fs::path& shared, const fs::path& user, bool userExisted) {
  if (fs::exists(user / kEditableSourcesDone))
    return;
  if (CopyNeeded(user, userExisted)) {
    WriteMarker(user / kEditableSourcesPending);
    for (const char* id : kEditableSources) {
      std::string file = std::string(id) + ".schema.yaml";
      // A dangling link counts as present and is not replaced.
      if (fs::exists(fs::symlink_status(user / file)))
        continue;
      if (!fs::is_regular_file(shared / file))
        continue;  // not shipped in this bundle
      CopyWhole(shared / file, user / file);
    }
  }
  // Written even when nothing was copied, so a source the user deletes later does not come back.
  // If the run stops before the next line, both markers remain and the done check wins.
  WriteMarker(user / kEditableSourcesDone);
  fs::remove(user / kEditableSourcesPending);
}

}  // namespace tolvane::rime
