#include "core/table/lexicon/schema_lexicon.h"

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <unordered_set>

#include "core/table/lexicon/regular_files.h"
#include "core/table/lexicon/row_sources.h"
#include "core/table/lexicon/shared_tables.h"
#include "core/table/lexicon/user_adjustment.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kTextSuffix = u".TXT";
constexpr std::u16string_view kDictionarySuffix = u".DICT.YAML";
constexpr std::u16string_view kPlusSign = u"+";
constexpr std::u16string_view kMinusSign = u"-";

struct OrderedFile {
  fs::path path;
  std::u16string name;
  bool preferred = false;
  bool dictionary = false;
};

// The file name as UTF-16; names that are not UTF-8 are decoded with replacement characters.
std::u16string NameText(const fs::path& name) {
  try {
    return name.u16string();
  } catch (const std::exception&) {
    const std::string& bytes = name.native();
    return DecodeLexiconBytes(std::as_bytes(std::span(bytes.data(), bytes.size())),
                              TextBomPolicy::Standard);
  }
}

// The folder's own name, which names its preferred table.
std::u16string FolderName(const fs::path& folder) {
  const fs::path normal = fs::absolute(folder).lexically_normal();
  const fs::path name =
      normal.filename().empty() ? normal.parent_path().filename() : normal.filename();
  return NameText(name);
}

// Sorts 0xE000-0xFFFF below surrogates so that units compare in code-point order.
char32_t CodePointRank(char16_t unit) {
  if (unit >= 0xE000) {
    return unit - 0x800;
  }
  return unit >= 0xD800 ? unit + 0x2000 : unit;
}

void ReadTableFiles(const fs::path& folder, const FileNameCollation& collate,
                    bool constructionIsFile, std::vector<LexiconRow>& coded,
                    std::vector<LexiconRow>& codeless) {
  const std::u16string supplementName = FoldOrdinalCode(u"补充语料.txt");
  const std::u16string constructionName = FoldOrdinalCode(u"构词.txt");
  const std::u16string plus(kPlusSign);
  const std::u16string minus(kMinusSign);
  for (const fs::path& file : GetOrderedLexiconFiles(folder, collate)) {
    const std::u16string name = FoldOrdinalCode(NameText(file.filename()));
    if (name == supplementName || (constructionIsFile && name == constructionName)) {
      continue;
    }
    ReadLexiconFile(
        file,
        [&](LexiconRow row) { (row.code.empty() ? codeless : coded).push_back(std::move(row)); },
        plus, minus);
  }
}

std::vector<LexiconRow> ReadConstructionRows(const fs::path& file) {
  std::vector<LexiconRow> rows;
  ReadLexiconFile(
      file, [&rows](LexiconRow row) { rows.push_back(std::move(row)); }, std::u16string(kPlusSign),
      std::u16string(kMinusSign));
  return rows;
}

// The construction file's rows. The character codes are a function of these rows and the
// table's assembled rows, and are shared by every schema of the same two.
struct ConstructionSource {
  std::shared_ptr<const ConstructCodeMap> CodesOf(std::span<const AssembledRow> tableRows) const {
    return CodesOf(tableRows, AssembledRowsKey(tableRows));
  }

  std::shared_ptr<const ConstructCodeMap> CodesOf(std::span<const AssembledRow> tableRows,
                                                  const SourceKey& tableKey) const {
    const SourceKey key =
        SourceDigest().Add(u"construction codes").Add(LexiconRowsKey(rows)).Add(tableKey).Key();
    if (auto shared = FindSharedTable<const ConstructCodeMap>(key)) {
      return shared;
    }
    return ShareEqualTable(
        std::make_shared<const ConstructCodeMap>(BuildConstructCodeMap(rows, tableRows)), key);
  }

  std::vector<LexiconRow> rows;
};

template <typename T>
std::future<T> Ready(T value) {
  std::promise<T> promise;
  promise.set_value(std::move(value));
  return promise.get_future();
}

SchemaLexicon EmptySchema() {
  return SchemaLexicon{CompactLexicon::Build({}), std::make_shared<const ConstructCodeMap>(),
                       LexiconMetadata(),
                       std::make_shared<const std::vector<SentenceSupplementEntry>>()};
}

// Groups above this size index their texts; smaller ones are scanned, which is faster.
constexpr std::size_t kScannedGroupSize = 16;

// A coded row keyed for grouping. After NormalizeCode an ASCII code is its own key: folding is
// one-to-one on it, and no other code folds to pure ASCII (the case tables leave out the two
// letters that would). Short ASCII codes, the bulk of any table, are packed into an integer
// so that sorting them moves no strings; other codes are keyed by FoldOrdinalCode.
template <typename Key>
struct KeyedRow {
  Key key;
  std::int64_t rank;  // minus the weight: higher weights first
  std::size_t index;

  bool operator<(const KeyedRow& other) const {
    return std::tie(key, rank, index) < std::tie(other.key, other.rank, other.index);
  }
};

using PackedRow = KeyedRow<std::uint64_t>;
using TextRow = KeyedRow<std::u16string>;

// Up to eight ASCII units without U+0000, left-aligned so that equal keys mean equal codes.
std::optional<std::uint64_t> PackCode(std::u16string_view code) {
  if (code.size() > 8) {
    return std::nullopt;
  }
  std::uint64_t key = 0;
  for (const char16_t unit : code) {
    if (unit == 0 || unit >= 0x80) {
      return std::nullopt;
    }
    key = key << 8 | unit;
  }
  return key << (8 * (8 - code.size()));
}

std::u16string UnpackCode(std::uint64_t key) {
  std::u16string code;
  for (; key != 0; key <<= 8) {
    code.push_back(static_cast<char16_t>(key >> 56));
  }
  return code;
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

struct KeyedRows {
  std::vector<PackedRow> packed;
  std::vector<TextRow> text;  // keys are codes (ASCII) or folded codes (the rest)
};

KeyedRows KeyRows(std::span<const LexiconRow> rows) {
  KeyedRows keyed;
  keyed.packed.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::u16string code = NormalizeCode(rows[i].code);
    if (code.empty()) {
      continue;
    }
    const std::int64_t rank = -static_cast<std::int64_t>(rows[i].weight);
    if (const std::optional<std::uint64_t> packed = PackCode(code)) {
      keyed.packed.push_back(PackedRow{*packed, rank, i});
    } else {
      std::u16string key = IsAscii(code) ? std::move(code) : FoldOrdinalCode(code);
      keyed.text.push_back(TextRow{std::move(key), rank, i});
    }
  }
  std::sort(keyed.packed.begin(), keyed.packed.end());
  std::sort(keyed.text.begin(), keyed.text.end());
  return keyed;
}

// One code's rows, a run of equal keys in weight order.
struct Group {
  std::int64_t rank;  // of its first row
  std::size_t index;
  bool packed;
  std::size_t begin;
  std::size_t end;
};

template <typename Key>
void FindGroups(const std::vector<KeyedRow<Key>>& keyed, bool packed, std::vector<Group>& groups) {
  for (std::size_t begin = 0, end = 0; begin < keyed.size(); begin = end) {
    for (end = begin + 1; end < keyed.size() && keyed[end].key == keyed[begin].key; ++end) {
    }
    groups.push_back(Group{keyed[begin].rank, keyed[begin].index, packed, begin, end});
  }
}

// The texts of one group in weight order, each once.
template <typename Key>
std::vector<std::u16string> GroupTexts(std::span<const LexiconRow> rows,
                                       std::span<const KeyedRow<Key>> members) {
  std::vector<std::u16string> texts;
  texts.reserve(members.size());
  std::unordered_set<std::u16string_view> seen;
  for (const KeyedRow<Key>& member : members) {
    const std::u16string& text = rows[member.index].text;
    const bool repeated = members.size() > kScannedGroupSize
                              ? !seen.insert(text).second
                              : std::find(texts.begin(), texts.end(), text) != texts.end();
    if (!repeated) {
      texts.push_back(text);
    }
  }
  return texts;
}

}  // namespace

int CodePointCollation(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) {
      return CodePointRank(a[i]) < CodePointRank(b[i]) ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<fs::path> GetOrderedLexiconFiles(const fs::path& folder,
                                             const FileNameCollation& collate) {
  const std::u16string folderName = FolderName(folder);
  const std::u16string preferredText = FoldOrdinalCode(folderName + u".txt");
  const std::u16string preferredDictionary = FoldOrdinalCode(folderName + u".dict.yaml");
  std::vector<OrderedFile> files;
  for (fs::path& path : ListRegularFiles(folder)) {
    std::u16string name = NameText(path.filename());
    const std::u16string folded = FoldOrdinalCode(name);
    const bool dictionary = folded.size() > 9 && folded.ends_with(kDictionarySuffix);
    if (!dictionary && !(folded.size() >= 4 && folded.ends_with(kTextSuffix))) {
      continue;
    }
    const bool preferred = folded == preferredText || folded == preferredDictionary;
    files.push_back(OrderedFile{std::move(path), std::move(name), preferred, dictionary});
  }
  std::sort(files.begin(), files.end(), [&collate](const OrderedFile& a, const OrderedFile& b) {
    if (a.preferred != b.preferred) {
      return a.preferred;
    }
    if (const int order = collate(a.name, b.name); order != 0) {
      return order < 0;
    }
    if (a.dictionary != b.dictionary) {
      return !a.dictionary;
    }
    return a.path.native() < b.path.native();
  });
  std::vector<fs::path> paths;
  paths.reserve(files.size());
  for (OrderedFile& file : files) {
    paths.push_back(std::move(file.path));
  }
  return paths;
}

// Sorting by key, then weight, puts each code's rows together in weight order; the groups are
// then listed in the order of their first rows. O(n log n) without hashing.
std::vector<AssembledRow> AssembleCodedRows(std::span<const LexiconRow> rows) {
  KeyedRows keyed = KeyRows(rows);
  std::vector<Group> groups;
  FindGroups(keyed.packed, true, groups);
  FindGroups(keyed.text, false, groups);
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return std::tie(a.rank, a.index) < std::tie(b.rank, b.index);
  });
  std::vector<AssembledRow> assembled;
  assembled.reserve(groups.size());
  for (const Group& group : groups) {
    const std::size_t size = group.end - group.begin;
    if (group.packed) {
      assembled.push_back(AssembledRow{
          UnpackCode(keyed.packed[group.begin].key),
          GroupTexts(rows, std::span<const PackedRow>(keyed.packed).subspan(group.begin, size))});
    } else {
      assembled.push_back(AssembledRow{
          NormalizeCode(rows[group.index].code),
          GroupTexts(rows, std::span<const TextRow>(keyed.text).subspan(group.begin, size))});
    }
  }
  return assembled;
}

namespace {

// A schema folder's table rows assembled by code, with what their character codes are made of.
struct SchemaRows {
  std::vector<AssembledRow> rows;
  ConstructionSource construction;
  std::shared_ptr<const ConstructCodeMap> codes;  // of the rows before the user's adjustments
};

// The table files' rows, and words without codes given codes inferred from the construction
// file and the table.
SchemaRows ReadSchemaRows(const fs::path& folder, const FileNameCollation& collate,
                          bool isDirectory, const fs::path& constructionFile,
                          bool constructionIsFile) {
  std::vector<LexiconRow> coded;
  std::vector<LexiconRow> codeless;
  if (isDirectory) {
    ReadTableFiles(folder, collate, constructionIsFile, coded, codeless);
  }
  SchemaRows schema;
  if (constructionIsFile) {
    schema.construction.rows = ReadConstructionRows(constructionFile);
  }
  schema.rows = AssembleCodedRows(coded);
  for (const LexiconRow& row : schema.construction.rows) {
    if (row.code.empty()) {
      codeless.push_back(row);
    }
  }
  if (!codeless.empty()) {
    std::shared_ptr<const ConstructCodeMap> firstCodes = schema.construction.CodesOf(schema.rows);
    const std::size_t tableRows = coded.size();
    AppendInferredRows(codeless, *firstCodes, coded);
    if (coded.size() == tableRows) {
      schema.codes = std::move(firstCodes);
    } else {  // inferred words change the assembly and so the character codes
      schema.rows = AssembleCodedRows(coded);
    }
  }
  return schema;
}

// The rows are read-only from here on; the large products are made side by side, or taken
// from a live schema of the same rows.
SchemaLexicon BuildSchemaLexicon(const fs::path& folder, SchemaRows& schema) {
  const std::vector<AssembledRow>& rows = schema.rows;
  std::future<CompactLexicon> lexiconTask =
      std::async(std::launch::async, [&rows] { return CompactLexicon::Build(rows); });
  std::future<SourceKey> rowsKeyTask =
      std::async(std::launch::async, [&rows] { return AssembledRowsKey(rows); });
  std::shared_ptr<const TextMap> annotations = LoadSharedTextMetadata(folder, false);
  std::shared_ptr<const TextMap> splits = LoadSharedTextMetadata(folder, true);
  const SourceKey rowsKey = rowsKeyTask.get();
  std::future<std::shared_ptr<const ConstructCodeMap>> codesTask =
      schema.codes ? Ready(std::move(schema.codes)) : std::async(std::launch::async, [&] {
        return schema.construction.CodesOf(rows, rowsKey);
      });
  LexiconMetadata metadata = BuildSharedLexiconMetadata(rows, rowsKey);
  metadata.annotations = std::move(annotations);
  metadata.splits = std::move(splits);
  auto supplements =
      std::make_shared<const std::vector<SentenceSupplementEntry>>(LoadSentenceSupplements(folder));
  auto constructCodes = codesTask.get();
  CompactLexicon lexicon = lexiconTask.get();
  lexicon.Share(SourceDigest().Add(u"lexicon image").Add(rowsKey).Key());
  return SchemaLexicon{std::move(lexicon), std::move(constructCodes), std::move(metadata),
                       std::move(supplements)};
}

}  // namespace

SchemaLexicon LoadSchemaLexicon(const fs::path& folder, const FileNameCollation& collate) {
  if (folder.empty()) {
    return EmptySchema();
  }
  std::error_code error;
  const bool isDirectory = fs::is_directory(folder, error);
  const fs::path constructionFile = folder / u8"构词.txt";
  const bool constructionIsFile = fs::is_regular_file(constructionFile, error);
  SchemaRows schema =
      ReadSchemaRows(folder, collate, isDirectory, constructionFile, constructionIsFile);
  const fs::path adjustmentFile = folder / u8"用户调整.txt";
  if (isDirectory && fs::is_regular_file(adjustmentFile, error)) {
    if (!schema.codes) {
      schema.codes = schema.construction.CodesOf(schema.rows);
    }
    LoadAdjustmentFile(schema.rows, adjustmentFile, false);
  }
  return BuildSchemaLexicon(folder, schema);
}

}  // namespace tolvane::core
