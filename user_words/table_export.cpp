/*
 * Writes a compact lexicon out as UTF-8 text. ExportTable checks the request on the calling
 * thread, resolves the target and queues the work; WriteTableExport then builds one ExportLine per
 * code with candidates and passes it to a TemporaryExport. That object must go through Open,
 * Write, Flush, Close and RenameTo in this order, and the target keeps its former content until
 * the rename. Early returns leave the removal of the temporary file to its destructor.
 */
#include "user_words/table_export.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/table/lexicon/lexicon_text_escape.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/settings/utf8_text.h"
#include "platform/dispatch.h"
#include "platform/text/utf8.h"
#include "user_words/support/file_bytes.h"

namespace tolvane::user_words {

namespace {

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

platform::Error ExportError(int code, std::string message) {
  return {std::string(kTableExportErrorDomain), code, std::move(message)};
}

// The system's text for a failed call; a text in a locale's other encoding is not shown.
std::string SystemText(int number) {
  std::string text = std::strerror(number);
  return platform::IsValidUtf8(text) ? text : "码表导出失败。";
}

// The temporary file of one export: removed unless it was renamed into place.
class TemporaryExport {
 public:
  ~TemporaryExport() {
    if (stream_ != nullptr) {
      std::fclose(stream_);
    } else if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
    // path_ is set only between the file's creation and a successful rename, so the finished
    // export is not unlinked here.
    if (!path_.empty()) {
      ::unlink(path_.c_str());
    }
  }

  // Creates "target.tolvane-XXXXXX" (mode 0600) and opens a stream on it.
  std::optional<std::string> Open(const std::filesystem::path& target) {
    std::string name = target.string() + ".tolvane-XXXXXX";
    // mkstemp puts the real name into this buffer, so path_ can be taken from it only afterwards.
    // The file sits beside the target because rename works only within one file system.
    descriptor_ = ::mkstemp(name.data());
    if (descriptor_ < 0) {
      return SystemText(errno);
    }
    // Set before fdopen, so that a failure there still gets the file removed.
    path_ = name;
    stream_ = ::fdopen(descriptor_, "wb");
    if (stream_ == nullptr) {
      return SystemText(errno);
    }
    return std::nullopt;
  }

  bool Write(const void* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream_) == size;
  }

  // fflush hands the stream's buffer to the system first; an fsync before it would miss the bytes
  // still in that buffer.
  bool Flush() { return std::fflush(stream_) == 0 && ::fsync(descriptor_) == 0; }

  bool Close() {
    std::FILE* stream = stream_;
    stream_ = nullptr;
    return std::fclose(stream) == 0;
  }

  std::optional<std::string> RenameTo(const std::filesystem::path& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
      return SystemText(errno);
    }
    path_.clear();
    return std::nullopt;
  }

 private:
  std::string path_;
  int descriptor_ = -1;
  std::FILE* stream_ = nullptr;
};

// Code ab with the candidates 你 and 好 gives "ab 你 好" followed by CR LF.
std::u16string ExportLine(const core::CompactLexicon& lexicon, std::uint32_t code) {
  std::u16string line(lexicon.CodeView(code));
  std::uint32_t count = lexicon.CandidateCount(code);
  for (std::uint32_t rank = 0; rank < count; ++rank) {
    std::u16string item = TableExportItem(lexicon.CandidateView(code, rank));
    // The reader takes a last integer token of a line with two or more candidates for the
    // weight; its "item=>item" form reads back as the same candidate.
    std::int32_t ignored = 0;
    // With the candidates 一 and 12, the last is written 12=>12; a lone 12 stays as it is, since
    // its rank is 0.
    if (rank > 0 && rank + 1 == count && core::ParseIntegerToken(item, ignored, u"+", u"-")) {
      item = item + u"=>" + item;
    }
    line += u' ';
    line += item;
  }
  line += u"\r\n";
  return line;
}

// weakly_canonical accepts a path whose tail does not exist yet, as a new export target does not.
// When it fails it gives an empty path, and the input is then only normalised as text.
std::filesystem::path ResolvedPath(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ignored);
  return resolved.empty() ? path.lexically_normal() : resolved;
}

}  // namespace

std::u16string TableExportItem(std::u16string_view entry) {
  return core::FormatLexiconEntryToken(entry);
}

bool PathIsInside(const std::filesystem::path& target, const std::filesystem::path& folder) {
  std::filesystem::path resolvedTarget = ResolvedPath(target);
  std::filesystem::path resolvedFolder = ResolvedPath(folder);
  // Whole path elements are compared, not characters: /data/ab is not inside /data/a, while
  // /data/a/x and /data/a itself are.
  auto folderEnd = std::mismatch(resolvedFolder.begin(), resolvedFolder.end(),
                                 resolvedTarget.begin(), resolvedTarget.end())
                       .first;
  // A trailing separator leaves an empty last element.
  return folderEnd == resolvedFolder.end() ||
         (std::next(folderEnd) == resolvedFolder.end() && folderEnd->empty());
}

std::optional<platform::Error> WriteTableExport(const core::CompactLexicon& lexicon,
                                                const std::filesystem::path& target) {
  TemporaryExport file;
  if (std::optional<std::string> failure = file.Open(target)) {
    return ExportError(kTableExportFailed, *failure);
  }
  if (!file.Write(kByteOrderMark, sizeof kByteOrderMark)) {
    return ExportError(kTableExportFailed, "Cannot write exported table");
  }
  for (std::uint32_t code = 0; code < lexicon.CodeCount(); ++code) {
    if (lexicon.CandidateCount(code) == 0) {
      continue;
    }
    std::vector<std::uint8_t> bytes = platform::EncodeUtf8Text(ExportLine(lexicon, code), false);
    if (!file.Write(bytes.data(), bytes.size())) {
      return ExportError(kTableExportFailed, "Cannot write exported table");
    }
  }
  // Syncing only after the rename could, in a crash, leave the target's name on content that never
  // reached the disk.
  if (!file.Flush()) {
    return ExportError(kTableExportFailed, "Cannot flush exported table");
  }
  if (!file.Close()) {
    return ExportError(kTableExportFailed, "Cannot close exported table");
  }
  if (std::optional<std::string> failure = file.RenameTo(target)) {
    return ExportError(kTableExportFailed, *failure);
  }
  return std::nullopt;
}

void ExportTable(std::string_view schema, std::shared_ptr<const core::CompactLexicon> lexicon,
                 bool isRime, const std::filesystem::path& target,
                 const std::filesystem::path& dataRoot, const std::filesystem::path& tables,
                 std::function<void(std::optional<platform::Error>)> completion) {
  if (schema.empty()) {
    completion(ExportError(kTableExportRefused, "请指定原生码表。"));
    return;
  }
  if (lexicon == nullptr || isRime) {
    completion(ExportError(kTableExportRefused, "此原生码表尚未就绪，或当前方案属于 Rime。"));
    return;
  }
  // Both folder checks resolve links, so a link outside these folders that leads into one is
  // refused too.
  if (!target.is_absolute() || PathIsInside(target, dataRoot) || PathIsInside(target, tables)) {
    completion(
        ExportError(kTableExportRefused, "请导出到栖桐数据与随包码表之外，避免覆盖运行文件。"));
    return;
  }
  // For a target that is a link, the file it points to gets replaced; renaming over the unresolved
  // path would replace the link itself.
  std::filesystem::path resolved = ResolvedPath(target);
  // The captured shared_ptr keeps the lexicon alive until the write has ended, even if the caller
  // drops its own reference meanwhile.
  platform::AsyncGlobal(platform::QueueClass::kUtility, [lexicon = std::move(lexicon), resolved,
                                                         completion = std::move(completion)] {
    std::optional<platform::Error> failure = WriteTableExport(*lexicon, resolved);
    platform::AsyncMain([failure, completion] { completion(failure); });
  });
}

}  // namespace tolvane::user_words
