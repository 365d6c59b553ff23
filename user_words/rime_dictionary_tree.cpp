/*
 * Converts a Rime dictionary, and on request the dictionaries it imports, into one validated
 * record text. TreeConversion walks the files depth first: it reads one, takes its columns and
 * imports from the header, adds its rows to a shared pool and then descends into the imports. The
 * root's header comes first and settles sorting and preset weights for the whole tree. One byte
 * budget spans the dictionaries and the preset vocabulary. Only when the walk is complete is the
 * pool prepared, joined and validated, so a failure or a cancellation yields no records.
 */
#include "user_words/rime_dictionary_tree.h"

#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <span>

#include "core/table/text/text_primitives.h"
#include "platform/text/utf8.h"
#include "user_words/adjustment_file.h"
#include "user_words/support/file_bytes.h"

namespace tolvane::user_words {

namespace {

constexpr char kCancelled[] = "已取消词库转换，未导入任何词条。";
constexpr std::size_t kVocabularyNameLimit = 256;

std::filesystem::path Resolved(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ignored);
  // On an error weakly_canonical returns an empty path; the fallback then only tidies the spelling
  // and follows no links.
  return resolved.empty() ? path.lexically_normal() : resolved;
}

// Compares text, so both paths must be resolved already. The closing slash keeps "/d/rime2/x" out
// of "/d/rime"; the folder does not count as inside itself.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::string prefix = folder.string();
  if (prefix.empty() || prefix.back() != '/') {
    prefix += '/';
  }
  return path.string().starts_with(prefix);
}

bool HasControl(std::string_view name) {
  // Read as unsigned char, since UTF-8 bytes from 0x80 up would be negative in a signed char and
  // pass for control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      return true;
    }
  }
  return false;
}

// Looks at whole path components: "a/../b" is caught, "a..b" is an ordinary name.
bool HasDotComponent(std::string_view name) {
  for (const std::filesystem::path& part : std::filesystem::path(name)) {
    if (part == "." || part == "..") {
      return true;
    }
  }
  return false;
}

// A Rime line after comment recognition: nothing for a comment or an empty line.
class RimeComments {
 public:
  bool Skip(std::u16string_view& line) {
    // Trims the caller's view as well, so a CR from CR LF line ends never reaches the word or the
    // weight.
    while (!line.empty() &&
           (line.back() == u' ' || line.back() == u'\t' || line.back() == u'\r' ||
            line.back() == u'\n' || line.back() == u'\f' || line.back() == u'\v')) {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      return true;
    }
    if (recognised_ && line.front() == u'#') {
      // The line "# no comment" is itself skipped but ends comment recognition: from the next line
      // on, a leading # belongs to the data.
      recognised_ = line != u"# no comment";
      return true;
    }
    return false;
  }

 private:
  bool recognised_ = true;
};

std::string FileName(const std::filesystem::path& path) {
  return path.filename().string();
}

// The state of one tree conversion.
class TreeConversion {
 public:
  TreeConversion(std::filesystem::path base, platform::Error* error, const TreeProgress& progress,
                 bool followImports)
      : base_(std::move(base)), error_(error), progress_(progress), follow_(followImports) {}

  bool Convert(const std::filesystem::path& file, std::size_t depth);
  bool Ask(const std::string& name) { return !progress_ || progress_(converted_.size(), name); }
  std::size_t FileCount() const { return converted_.size(); }
  std::vector<ConversionRow>& Pool() { return pool_; }
  bool SortByWeight() const { return sortByWeight_; }

 private:
  std::optional<std::u16string> ReadDictionary(const std::filesystem::path& file);
  bool ReadHeader(const std::vector<std::u16string>& lines, const std::filesystem::path& file,
                  std::vector<std::string>& imports, bool root);
  bool ConvertImports(const std::vector<std::string>& imports, std::size_t depth);

  std::filesystem::path base_;
  platform::Error* error_;
  // Held by reference: the caller's function must outlive the conversion.
  const TreeProgress& progress_;
  bool follow_;
  // Files whose own rows are in the pool, even while their imports are still being read;
  // inProgress_ holds the chain from the root to the current file.
  std::set<std::filesystem::path> converted_;
  std::set<std::filesystem::path> inProgress_;
  // Bytes read so far, counting upwards; ReadPresetWeights() adds to it too.
  std::size_t budget_ = 0;
  bool sortByWeight_ = false;
  std::optional<PresetWeights> presets_;
  std::vector<ConversionRow> pool_;
  std::size_t convertedLength_ = 0;
};

bool TreeConversion::Convert(const std::filesystem::path& named, std::size_t depth) {
  // Resolving first makes different spellings of one file equal in the sets, and shows where a
  // link really leads before the folder test.
  std::filesystem::path file = Resolved(named);
  if (!IsInside(file, base_)) {
    return Fail(error_, "引用字典超出所选字典目录，整批未导入。");
  }
  // Must precede the test for converted files, because a file is in both sets while its imports
  // run. If A imports B and B imports A, the second A is a cycle; if B and C both import D, the
  // second D is simply done.
  if (inProgress_.contains(file)) {
    return Fail(error_, "字典存在循环引用：" + FileName(file));
  }
  if (converted_.contains(file)) {
    return true;
  }
  if (!Ask(FileName(file))) {
    return Fail(error_, kCancelled);
  }
  // The root has depth 0. The file count is tested before the current file is added, so the last
  // permitted file still passes.
  if (depth > kTreeDepthLimit || converted_.size() >= kTreeFileLimit) {
    return Fail(error_, "引用深度超过 32 层或文件超过 128 份。");
  }
  std::optional<std::u16string> text = ReadDictionary(file);
  if (!text) {
    return false;
  }
  std::vector<std::string> imports;
  if (!ReadHeader(core::SplitTextLines(*text), file, imports, depth == 0)) {
    return false;
  }
  ConversionOptions options;
  options.allowEmpty = true;
  options.sortOverride = sortByWeight_;
  // All files append to the same pool, the importing file before its imports. The text returned
  // for a single file is merely measured; the final text is joined from the pool.
  options.rows = &pool_;
  options.presetWeights = presets_ ? &*presets_ : nullptr;
  std::string name = FileName(file);
  options.cancel = [this, name] { return Ask(name); };
  std::optional<std::u16string> records = ConvertLexiconImport(*text, true, error_, options);
  if (!records) {
    return false;
  }
  convertedLength_ += records->size();
  if (convertedLength_ > kImportTextLimit) {
    return Fail(error_, "转换后的全部词条超过 8 Mi 字符。");
  }
  converted_.insert(file);
  inProgress_.insert(file);
  if (!ConvertImports(imports, depth)) {
    return false;
  }
  // Leaves the chain once its imports are done, so that a later import of the same file is not
  // taken for a cycle. Failures skip this, as they end the whole conversion.
  inProgress_.erase(file);
  return true;
}

std::optional<std::u16string> TreeConversion::ReadDictionary(const std::filesystem::path& file) {
  struct stat status {};
  // With 30 of 32 MiB used, a file of 3 MiB is refused here without being read. The read below is
  // limited again in case the file has grown since.
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > kTreeByteLimit - budget_) {
    Fail(error_, "引用文件缺失、非普通文件或合计超过 32 MiB：" + FileName(file));
    return std::nullopt;
  }
  platform::Error readError;
  std::optional<Bytes> bytes = ReadFileBytes(file, &readError, false, kTreeByteLimit - budget_);
  if (!bytes) {
    if (readError.code == EFBIG) {
      Fail(error_, "引用文件合计超过 32 MiB。");
    } else if (error_ != nullptr) {
      *error_ = readError;
    }
    return std::nullopt;
  }
  budget_ += bytes->size();
  std::optional<std::u16string> text = platform::DecodeStrictUtf8(std::as_bytes(std::span(*bytes)));
  if (!text) {
    Fail(error_, "字典不是 UTF-8：" + FileName(file));
    return std::nullopt;
  }
  // A leading byte order mark would otherwise become part of the first header line.
  if (!text->empty() && text->front() == u'\uFEFF') {
    text->erase(0, 1);
  }
  return text;
}

bool TreeConversion::ReadHeader(const std::vector<std::u16string>& lines,
                                const std::filesystem::path& file,
                                std::vector<std::string>& imports, bool root) {
  std::u16string header;
  bool closed = false;
  for (const std::u16string& line : lines) {
    std::size_t start = line.find_first_not_of(u" \t");
    std::size_t end = line.find_last_not_of(u" \t");
    // Spaces and tabs around the separator are ignored. A blank line has no start position, and
    // testing that first keeps substr from being called with npos, which would throw.
    if (start != std::u16string::npos && line.substr(start, end - start + 1) == u"...") {
      closed = true;
      break;
    }
    header += line;
    header += u'\n';
    // Bounds the text gathered when the separator is missing or very late; the added line feeds
    // count.
    if (header.size() > kRimeHeaderLimit) {
      return Fail(error_, "Rime 文件头超过 64 Ki 字符。");
    }
  }
  if (!closed) {
    return Fail(error_, "字典缺少 ... 正文分隔行：" + FileName(file));
  }
  std::size_t textColumn = 0;
  std::size_t codeColumn = 1;
  RimeImportOrder order;
  // Without following, no list is passed, `imports` stays empty and ConvertImports() has nothing
  // to do.
  if (!ImportColumns(header, textColumn, codeColumn, error_, follow_ ? &imports : nullptr, order)) {
    return false;
  }
  // Order and vocabulary of imported files are ignored; the root's choice holds for the rows of
  // the whole pool.
  if (!root) {
    return true;
  }
  sortByWeight_ = !order.originalOrder;
  if (sortByWeight_ && order.vocabulary) {
    std::string name = FileName(file);
    presets_ = ReadPresetWeights(base_, *order.vocabulary, budget_, error_,
                                 [this, name] { return Ask(name); });
    return presets_.has_value();
  }
  return true;
}

bool TreeConversion::ConvertImports(const std::vector<std::string>& imports, std::size_t depth) {
  for (const std::string& name : imports) {
    // A leading slash has to be refused before joining, since appending an absolute path would
    // replace base_ altogether.
    if (name.starts_with('/') || name.find('\\') != std::string::npos || HasControl(name)) {
      return Fail(error_, "引用字典路径无效。");
    }
    if (HasDotComponent(name)) {
      return Fail(error_, "引用路径不允许 . 或 ..。");
    }
    // Names are relative to the root's folder, not to the importing file: "sub/a" means
    // base_/sub/a.dict.yaml at any depth. Convert() tests the resolved path again, which covers
    // links.
    if (!Convert(base_ / (name + ".dict.yaml"), depth + 1)) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// The preset vocabulary's file: a plain relative name whose file lies inside the folder.
std::optional<std::filesystem::path> PresetFile(const std::filesystem::path& folder,
                                                std::u16string_view name, platform::Error* error) {
  std::string utf8 = platform::Utf8String(name);
  if (name.empty() || name.size() > kVocabularyNameLimit || utf8.starts_with('/') ||
      utf8.find('\\') != std::string::npos || HasControl(utf8)) {
    Fail(error, "预设词库名称无效。");
    return std::nullopt;
  }
  if (HasDotComponent(utf8)) {
    Fail(error, "预设词库路径不允许.或..。");
    return std::nullopt;
  }
  // The name tests cannot see links, so the resolved path is what must lie inside the folder.
  std::filesystem::path file = Resolved(folder / (utf8 + ".txt"));
  if (!IsInside(file, folder)) {
    Fail(error, "预设词库超出所选字典目录。");
    return std::nullopt;
  }
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) {
    Fail(error, "请在字典目录提供预设词库：" + utf8 + ".txt");
    return std::nullopt;
  }
  return file;
}

// The file's text, within what is left of the tree's byte budget.
std::optional<std::u16string> ReadPresetText(const std::filesystem::path& file, std::size_t& budget,
                                             platform::Error* error) {
  // The min keeps the unsigned subtraction from wrapping to a huge allowance when the budget is
  // already exceeded.
  std::size_t left = kTreeByteLimit - std::min(budget, kTreeByteLimit);
  platform::Error readError;
  std::optional<Bytes> bytes = ReadFileBytes(file, &readError, false, left);
  if (!bytes) {
    if (readError.code == EFBIG || readError.code == EIO) {
      Fail(error, "预设词库读取失败或源文件合计超过32MiB。");
    } else if (error != nullptr) {
      *error = readError;
    }
    return std::nullopt;
  }
  budget += bytes->size();
  std::optional<std::u16string> text = platform::DecodeStrictUtf8(std::as_bytes(std::span(*bytes)));
  if (!text) {
    Fail(error, "预设词库必须是UTF-8。");
  }
  return text;
}

// One line that is no comment: a word, then optionally a tab and its weight.
bool ReadPresetLine(std::u16string_view line, std::size_t number, PresetWeights& weights,
                    platform::Error* error) {
  std::size_t tab = line.find(u'\t');
  std::u16string_view word = line.substr(0, tab);
  if (word.empty()) {
    return true;
  }
  double weight = 0;
  if (tab != std::u16string_view::npos) {
    std::u16string_view field = line.substr(tab + 1);
    // Columns after the weight are ignored: in "词\t12\tx" only "12" is parsed. A word without a
    // tab keeps weight 0.
    field = field.substr(0, field.find(u'\t'));
    std::optional<double> parsed = ParseRimeNumber(field);
    if (!parsed) {
      return Fail(error, "预设词库第" + std::to_string(number) + "行权重无效。");
    }
    weight = *parsed;
  }
  // A repeated word takes its last weight: 1 and then 5 leaves 5.
  weights.insert_or_assign(std::u16string(word), weight);
  return true;
}

std::optional<PresetWeights> ParsePresetWeights(std::u16string_view text, platform::Error* error,
                                                const CancelCheck& cancel) {
  PresetWeights weights;
  RimeComments comments;
  std::size_t number = 0;
  std::u16string_view rest = text;
  for (;;) {
    ++number;
    // Asks on the first line, so that even a short file can be cancelled, and then at intervals to
    // keep the callback cheap. False from the callback means stop.
    if (cancel && (number == 1 || number % kCancelCheckInterval == 0) && !cancel()) {
      Fail(error, kCancelled);
      return std::nullopt;
    }
    std::size_t end = rest.find(u'\n');
    std::u16string_view line = rest.substr(0, end);
    if (!comments.Skip(line) && !ReadPresetLine(line, number, weights, error)) {
      return std::nullopt;
    }
    // Tested after the line was handled, so a last line without a line feed still counts.
    if (end == std::u16string_view::npos) {
      return weights;
    }
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<PresetWeights> ReadPresetWeights(const std::filesystem::path& folder,
                                               std::u16string_view name, std::size_t& budget,
                                               platform::Error* error, const CancelCheck& cancel) {
  const std::optional<std::filesystem::path> file = PresetFile(folder, name, error);
  if (!file) {
    return std::nullopt;
  }
  const std::optional<std::u16string> text = ReadPresetText(*file, budget, error);
  if (!text) {
    return std::nullopt;
  }
  return ParsePresetWeights(*text, error, cancel);
}

std::optional<std::u16string> TLConvertRimeDictionaryTree(const std::filesystem::path& root,
                                                          std::size_t* fileCount,
                                                          platform::Error* error,
                                                          const TreeProgress& progress,
                                                          bool followImports) {
  if (root.empty()) {
    Fail(error, "请选择本地 Rime 字典。");
    return std::nullopt;
  }
  // Made absolute first so that a bare file name also has a parent folder. With a linked root, the
  // target's folder becomes the base for imports.
  std::filesystem::path resolved = Resolved(std::filesystem::absolute(root));
  TreeConversion tree(resolved.parent_path(), error, progress, followImports);
  if (!tree.Convert(resolved, 0)) {
    return std::nullopt;
  }
  // One last question, with an empty name, before the work on the whole pool begins.
  if (!tree.Ask("")) {
    Fail(error, kCancelled);
    return std::nullopt;
  }
  std::vector<ConversionRow>& pool = tree.Pool();
  // Runs on the complete pool, so rows from different files are ordered together, and before
  // joining, which fixes the order of the records.
  PrepareRimeImportRows(pool, tree.SortByWeight());
  std::u16string joined;
  for (const ConversionRow& row : pool) {
    joined += row.record;
  }
  std::optional<std::u16string> records = TLValidateUserWordImport(joined, error);
  if (records && fileCount != nullptr) {
    *fileCount = tree.FileCount();
  }
  return records;
}

}  // namespace tolvane::user_words
