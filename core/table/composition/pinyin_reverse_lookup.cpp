#include "core/table/composition/pinyin_reverse_lookup.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

namespace fs = std::filesystem;

// The root made absolute and lexically normal, without a trailing separator, so that one folder
// has one cache entry however it is spelled.
fs::path NormalRoot(const fs::path& root) {
  fs::path normal = fs::absolute(root).lexically_normal();
  if (normal.has_relative_path() && normal.filename().empty()) {
    normal = normal.parent_path();
  }
  return normal;
}

fs::path TablesFolder(const fs::path& root) {
  return NormalRoot(root) / fs::path(u"拼音反查码表");
}

// The entries that count as pinyin tables, in listing order: regular files (links followed)
// whose extension is ".txt" in any case. A FIFO or socket with such a name is never opened.
std::vector<fs::path> ListTables(const fs::path& folder) {
  std::vector<fs::path> tables;
  std::error_code missing;
  if (!fs::is_directory(folder, missing)) {
    return tables;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    if (FoldOrdinalCode(entry.path().extension().u16string()) == u".TXT") {
      tables.push_back(entry.path());
    }
  }
  return tables;
}

struct TableStamp {
  fs::path path;
  std::uint64_t size = 0;
  fs::file_time_type written;

  bool operator==(const TableStamp&) const = default;
};

using Signature = std::vector<TableStamp>;

Signature TakeSignature(const fs::path& folder) {
  Signature signature;
  for (fs::path& path : ListTables(folder)) {
    TableStamp stamp;
    stamp.size = static_cast<std::uint64_t>(fs::file_size(path));
    stamp.written = fs::last_write_time(path);
    stamp.path = std::move(path);
    signature.push_back(std::move(stamp));
  }
  return signature;
}

struct CacheEntry {
  Signature signature;
  std::weak_ptr<const CompactLexicon> lexicon;
};

struct SharedCache {
  std::mutex mutex;
  std::map<fs::path, CacheEntry> entries;
};

// Never destroyed: a background load may still be running while the process exits.
SharedCache& Cache() {
  static auto* cache = new SharedCache;
  return *cache;
}

}  // namespace

CompactLexicon LoadPinyinLexicon(const fs::path& root) {
  std::vector<LexiconRow> rows;
  for (const fs::path& table : ListTables(TablesFolder(root))) {
    ReadLexiconFile(
        table,
        [&rows](LexiconRow row) {
          if (!row.code.empty()) {
            rows.push_back(std::move(row));
          }
        },
        u"+", u"-");
  }
  const std::vector<AssembledRow> assembled = AssembleCodedRows(rows);
  return CompactLexicon::Build(assembled);
}

std::shared_ptr<const CompactLexicon> LoadSharedPinyinLexicon(const fs::path& root, bool force) {
  const fs::path key = NormalRoot(root);
  Signature current = TakeSignature(TablesFolder(key));

  SharedCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  std::erase_if(cache.entries, [](const auto& item) { return item.second.lexicon.expired(); });
  CacheEntry& entry = cache.entries[key];
  if (!force && entry.signature == current) {
    if (auto held = entry.lexicon.lock()) {
      return held;
    }
  }
  auto loaded = std::make_shared<const CompactLexicon>(LoadPinyinLexicon(key));
  entry.signature = std::move(current);
  entry.lexicon = loaded;
  return loaded;
}

}  // namespace tolvane::core
