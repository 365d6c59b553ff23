#include "catalog/data_directory/unusable_data_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "core/table/text/regular_file.h"
#include "platform/set_aside_file.h"
#include "platform/user_notices.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

// Whether the user has not heard yet, in this process, that `file` is passed over: it is found
// again at every load of its schema.
bool FirstPassOver(const fs::path& file) {
  // Never destroyed: a background load may still be reading while the process exits.
  static auto* mutex = new std::mutex;
  static auto* told = new std::set<fs::path>;
  std::lock_guard lock(*mutex);
  return told->insert(file).second;
}

}  // namespace

bool TLPassOverIrregularFile(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode))
    return false;
  if (FirstPassOver(file))
    platform::NoticeToUser("栖桐数据文件不是普通文件，已跳过：" + file.string());
  return true;
}

std::optional<fs::path> TLSetAsideUnreadableFile(const fs::path& file, std::string_view kind) {
  // Opening and a first byte tell, without reading every table of a start twice.
  const core::RegularFile opened(file);
  int number = opened.number();
  if (opened.failure() == core::RegularFileFailure::kNone) {
    if (opened.status().st_size == 0 || !opened.ReadHead(1).empty())
      return std::nullopt;
    number = EIO;
  } else if (opened.failure() != core::RegularFileFailure::kOpen) {
    return std::nullopt;
  }
  return platform::SetAsideForUser(file, kind,
                                   std::string("无法读取（") + std::strerror(number) + "）");
}

}  // namespace tolvane::catalog
