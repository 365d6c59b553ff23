#include "catalog/data_directory/data_leftovers.h"

#include <string_view>

#include "core/table/settings/leftover_sweep.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

// Each visible folder of `parent` (hidden ones are staging folders or not ours).
std::size_t SweepEachFolder(const fs::path& parent, const core::LeftoverName& leftover) {
  std::size_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_directory(kind) && !it->is_symlink(kind) &&
        !it->path().filename().string().starts_with("."))
      removed += core::SweepLeftovers(it->path(), leftover);
  }
  return removed;
}

// A Rime source being copied into place: "." + name + ".copy-" + a UUID.
bool RimeSourceCopy(std::string_view name) {
  constexpr std::string_view kCopy = ".copy-";
  constexpr std::size_t kUuidLength = 36;
  const std::size_t mark = name.rfind(kCopy);
  return name.starts_with('.') && mark != std::string_view::npos && mark > 1 &&
         name.size() == mark + kCopy.size() + kUuidLength;
}

}  // namespace

std::size_t TLSweepDataLeftovers(const fs::path& dataRoot) {
  const core::LeftoverName temporary = core::TemporaryOrStaging();
  const core::LeftoverName transfer = core::TemporaryOrStaging({".transfer-"});
  const core::LeftoverName imports = core::TemporaryOrStaging({".import-", ".restore-"});
  const fs::path tables = dataRoot / fs::path(u8"码表");
  const fs::path skins = dataRoot / "Skins";
  std::size_t removed = core::SweepLeftovers(dataRoot, transfer);
  removed += core::SweepLeftovers(dataRoot / ".tolvane", temporary);
  removed += core::SweepLeftovers(tables, core::TemporaryOrStaging({".import-", ".transfer-"}));
  removed += SweepEachFolder(tables, core::TemporaryOrStaging({".restore-", ".transfer-"}));
  const core::LeftoverName rimeStaging = core::TemporaryOrStaging({".source-import-", ".restore-"});
  removed += core::SweepLeftovers(tables / "Rime", [&rimeStaging](std::string_view name) {
    return rimeStaging(name) || RimeSourceCopy(name);
  });
  removed += core::SweepLeftovers(skins, imports);
  removed += SweepEachFolder(skins, core::TemporaryOrStaging({".skin-", ".transfer-"}));
  removed += core::SweepLeftovers(dataRoot / fs::path(u8"字体"), imports);
  return removed;
}

}  // namespace tolvane::catalog
