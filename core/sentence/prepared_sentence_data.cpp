/*
 * Turns a schema's tables into the lexicon, supplement matcher and optional five-gram model that
 * sentence decoding needs, and shares the result between equal requests. PrepareSentenceData first
 * looks in a process-wide cache, builds on a miss without holding the mutex, then looks again
 * before publishing. The cache holds weak pointers, so prepared data lives only as long as some
 * caller keeps it.
 */
#include "core/sentence/prepared_sentence_data.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/sentence/sentence_character_ranks.h"
#include "core/sentence/sentence_ngram_file.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// Commit texts of every candidate of `code`, in rank order.
std::vector<std::u16string> CommitTexts(const CompactLexicon& table, std::uint32_t code) {
  std::vector<std::u16string> texts;
  const std::uint32_t count = table.CandidateCount(code);
  texts.reserve(count);
  for (std::uint32_t rank = 0; rank < count; ++rank) {
    texts.emplace_back(CandidateCommitText(table.CandidateView(code, rank)));
  }
  return texts;
}

// Blank codes, empty texts and repeated texts are left out, and the first occurrence keeps its
// place. Texts A, empty, B, A become A, B, so a position in the row can differ from the table's
// rank.
std::vector<SentenceLexiconRow> TableRows(const CompactLexicon& table) {
  std::vector<SentenceLexiconRow> rows;
  for (std::uint32_t code = 0; code < table.CodeCount(); ++code) {
    const std::u16string_view name = table.CodeView(code);
    if (TrimText(name).empty())
      continue;
    std::vector<std::u16string> texts;
    for (std::u16string& text : CommitTexts(table, code)) {
      if (!text.empty() && std::find(texts.begin(), texts.end(), text) == texts.end()) {
        texts.push_back(std::move(text));
      }
    }
    if (!texts.empty())
      rows.push_back({std::u16string(name), std::move(texts)});
  }
  return rows;
}

// Unlike TableRows, this passes on every code and text unfiltered, including empty and repeated
// ones.
std::vector<SentenceLexiconRow> PinyinRows(const CompactLexicon& pinyin) {
  std::vector<SentenceLexiconRow> rows;
  rows.reserve(pinyin.CodeCount());
  for (std::uint32_t code = 0; code < pinyin.CodeCount(); ++code) {
    rows.push_back({std::u16string(pinyin.CodeView(code)), CommitTexts(pinyin, code)});
  }
  return rows;
}

struct PreparedCache {
  std::mutex mutex;
  std::vector<std::weak_ptr<const PreparedSentenceLexicon>> entries;
};

// Never destroyed: a background preparation may still be running while the process exits.
PreparedCache& Cache() {
  static auto* cache = new PreparedCache;
  return *cache;
}

// Schema, pinyin and character filter are compared by pointer, so an equal copy in another object
// is a miss. Only three settings are compared: any other setting that comes to affect the prepared
// data must be added here, or callers would share data built with a different value.
bool Matches(const PreparedSentenceLexicon& data,
             const std::shared_ptr<const SchemaLexicon>& schema,
             const std::shared_ptr<const CompactLexicon>& pinyin,
             const RuntimeSentenceSettings& settings, const std::filesystem::path& modelPath) {
  return data.schema == schema && data.pinyin == pinyin && data.modelPath == modelPath &&
         data.settings.optimalLimit == settings.optimalLimit &&
         data.settings.characterFilter == settings.characterFilter &&
         data.settings.whitelist == settings.whitelist;
}

}  // namespace

// A schema without supplements passes an empty span, so the matcher is built either way.
// PrepareSentenceData fills in the schema, pinyin, model path and five-gram model afterwards.
PreparedSentenceLexicon::PreparedSentenceLexicon(const SchemaLexicon& schemaLexicon,
                                                 const RuntimeSentenceSettings& with,
                                                 const CompactLexicon* pinyinLexicon)
    : settings(with),
      lexicon(BuildSentenceLexicon(schemaLexicon.lexicon, with, pinyinLexicon)),
      supplements(SentenceSupplementMatcher::Build(
          schemaLexicon.supplements
              ? std::span<const SentenceSupplementEntry>(*schemaLexicon.supplements)
              : std::span<const SentenceSupplementEntry>())) {}

SentenceLexicon BuildSentenceLexicon(const CompactLexicon& table,
                                     const RuntimeSentenceSettings& settings,
                                     const CompactLexicon* pinyin) {
  const std::vector<SentenceLexiconRow> rows = TableRows(table);
  const std::unordered_set<std::u16string> frequent =
      SentenceCharacterRanks::Default().TakeTop(settings.optimalLimit);
  const CharacterSet* filter = settings.characterFilter.get();
  SentenceLexicon lexicon = SentenceLexicon::Build(rows, frequent, settings.whitelist, filter);
  if (pinyin != nullptr)
    lexicon.AddPinyin(PinyinRows(*pinyin), filter);
  return lexicon;
}

std::shared_ptr<const PreparedSentenceLexicon> PrepareSentenceData(
    const std::shared_ptr<const SchemaLexicon>& schema,
    const std::shared_ptr<const CompactLexicon>& pinyin, const RuntimeSentenceSettings& settings,
    const std::filesystem::path& modelPath) {
  if (!schema)
    throw std::invalid_argument("Sentence schema is required");
  PreparedCache& cache = Cache();
  {
    const std::lock_guard lock(cache.mutex);
    // Expired entries are removed on each lookup, which keeps the list from growing with data
    // nobody uses.
    std::erase_if(cache.entries, [](const auto& entry) { return entry.expired(); });
    for (const auto& entry : cache.entries) {
      if (auto live = entry.lock(); live && Matches(*live, schema, pinyin, settings, modelPath)) {
        return live;
      }
    }
  }
  // Built outside the mutex so that a slow build does not block other callers; two threads may
  // therefore build the same data at once. If building or loading the model throws, nothing has
  // been cached.
  auto made = std::make_shared<PreparedSentenceLexicon>(*schema, settings, pinyin.get());
  // Matches reads these fields, so they must be set before the entry is published.
  made->schema = schema;
  made->pinyin = pinyin;
  made->modelPath = modelPath;
  // For an n-gram image no five-gram model is loaded here.
  if (!IsSentenceNgramImage(modelPath)) {
    made->fivegram = std::make_unique<SentenceFivegramModel>(modelPath);
  }
  // Another thread may have published equal data during the build. Its entry wins and this one is
  // discarded, so equal requests keep sharing one object.
  const std::lock_guard lock(cache.mutex);
  for (const auto& entry : cache.entries) {
    if (auto live = entry.lock(); live && Matches(*live, schema, pinyin, settings, modelPath)) {
      return live;
    }
  }
  cache.entries.push_back(made);
  return made;
}

}  // namespace tolvane::core
