// Prints, for the built-in native schemas loaded and their sentence data prepared as the service
// does (the pinyin table, the default settings, the common-character index of the first sentence
// schema, as a session in it asks for one):
//   heap_tables_mib      heap in use once every table is loaded
//   heap_prepared_mib    heap in use once the sentence data is prepared too
//   lookup_digest        a digest of every answer the lexicons give: each code's candidates, the
//                        code sets and text codes of the metadata for every code and prefix, the
//                        sentence lexicons' entries with all their fields, prefixes and lengths.
//                        Two builds whose digests agree answer every lookup alike.
#include <malloc.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/data_directory/data_directory_preparation.h"
#include "catalog/library/native_schema_library.h"
#include "catalog/library/user_schema_loader.h"
#include "catalog/settings/input_option_conversions.h"
#include "catalog/settings/input_option_definitions.h"
#include "core/sentence/prepared_sentence_data.h"
#include "core/table/composition/pinyin_reverse_lookup.h"
#include "core/table/lexicon/source_digest.h"
#include "core/table/text/text_primitives.h"
#include "sentence_host/freed_memory.h"
#include "sentence_host/sentence_index_cache.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace tolvane;

const fs::path kResources = TOLVANE_BUNDLE_RESOURCES;

double HeapMib() {
  sentence_host::TLReturnFreedMemory();
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1 << 20);
}

void AddLexicon(core::SourceDigest& digest, const core::CompactLexicon& lexicon) {
  digest.Add(lexicon.CodeCount());
  for (std::uint32_t code = 0; code < lexicon.CodeCount(); ++code) {
    const std::u16string_view text = lexicon.CodeView(code);
    digest.Add(text).Add(lexicon.Find(text).value_or(~0u)).Add(lexicon.CandidateCount(code));
    for (std::uint32_t rank = 0; rank < lexicon.CandidateCount(code); ++rank)
      digest.Add(lexicon.CandidateView(code, rank));
  }
}

// The code sets are asked for every code and every prefix of one, as the compositions ask.
void AddMetadata(core::SourceDigest& digest, const core::CompactLexicon& lexicon,
                 const core::LexiconMetadata& metadata) {
  for (std::uint32_t code = 0; code < lexicon.CodeCount(); ++code) {
    const std::u16string_view text = lexicon.CodeView(code);
    for (std::size_t length = 1; length <= text.size(); ++length) {
      const std::u16string_view part = text.substr(0, length);
      digest.Add(metadata.uniqueCodes.Contains(part) ? 1 : 0)
          .Add(metadata.codePrefixes.Contains(part) ? 1 : 0)
          .Add(metadata.immediateSymbolCodes.Contains(part) ? 1 : 0);
    }
    for (std::uint32_t rank = 0; rank < lexicon.CandidateCount(code); ++rank) {
      const auto found = metadata.textCodes->Find(lexicon.CandidateView(code, rank));
      digest.Add(found ? *found : std::u16string_view(u"-"));
    }
  }
  digest.Add(metadata.semicolonSymbol)
      .Add(metadata.slashSymbol)
      .Add(metadata.bracketSymbol)
      .Add(metadata.zSymbol)
      .Add(metadata.textCodes->size());
}

template <typename Entries>
void AddSentenceEntries(core::SourceDigest& digest, const core::SentenceLexicon& lexicon,
                        const Entries& entries, const core::CompactLexicon& codes, bool pinyin) {
  for (std::uint32_t code = 0; code < codes.CodeCount(); ++code) {
    std::u16string key = core::FoldOrdinalCode(core::NormalizeCode(codes.CodeView(code)));
    if (pinyin)
      key.insert(key.begin(), u'`');
    for (std::size_t length = 1; length <= key.size(); ++length)
      digest.Add(lexicon.prefixes.contains(key.substr(0, length)) ? 1 : 0);
    const auto found = lexicon.Find(key);
    digest.Add(found ? found->size() : ~0ull);
    if (!found)
      continue;
    for (const core::SentenceLexiconCandidate& candidate : *found) {
      digest.Add(candidate.text).Add(candidate.rank);
      digest.Add(std::bit_cast<std::uint64_t>(candidate.LexicalCost()))
          .Add(candidate.tokens.size());
      for (const auto& token : candidate.tokens)
        digest.Add(token);
      digest.Add(candidate.shortestCode).Add(candidate.optimalCode).Add(candidate.frequentSingle);
    }
  }
  digest.Add(entries.size());
}

void AddSentence(core::SourceDigest& digest, const core::PreparedSentenceLexicon& prepared,
                 const core::CompactLexicon* pinyin) {
  const core::SentenceLexicon& lexicon = prepared.lexicon;
  AddSentenceEntries(digest, lexicon, lexicon.TableEntries(), prepared.schema->lexicon, false);
  if (pinyin)
    AddSentenceEntries(digest, lexicon, lexicon.PinyinEntries(), *pinyin, true);
  for (const std::uint64_t length : lexicon.codeLengths)
    digest.Add(length);
  for (const std::uint64_t length : lexicon.pinyinCodeLengths)
    digest.Add(length);
}

void Print(const char* key, double value) {
  std::printf("%s %.2f\n", key, value);
  std::fflush(stdout);
}

}  // namespace

int main() {
  test_support::TemporaryFolder temporary;
  const fs::path dataRoot = temporary.path() / "Tolvane";
  const fs::path config = dataRoot / "config.txt";
  platform::Error error;
  if (!catalog::TLPrepareDataDirectory(kResources, config, &error)) {
    std::fprintf(stderr, "data directory preparation failed: %s\n", error.message.c_str());
    return 1;
  }
  const fs::path tables = dataRoot / "码表";
  const double before = HeapMib();
  std::vector<std::pair<std::string, std::shared_ptr<const core::SchemaLexicon>>> schemas;
  for (const std::string& name : catalog::TLBuiltinNativeSchemas())
    schemas.emplace_back(name, catalog::TLLoadUserSchema(tables, config, name));
  Print("heap_tables_mib", HeapMib() - before);

  const auto pinyin = core::LoadSharedPinyinLexicon(dataRoot, false);
  const fs::path model = kResources / "Models" / "sentence-fivegram-mobile.bin";
  const core::RuntimeSentenceSettings settings = catalog::TLApplySentenceDecoderOptions(
      catalog::TLDefaultInputOptions(), core::RuntimeSentenceSettings{});
  std::vector<std::shared_ptr<const core::PreparedSentenceLexicon>> prepared;
  std::vector<std::shared_ptr<sentence_host::SentenceIndexCache>> caches;
  for (const auto& [name, schema] : schemas) {
    if (name.find("整句") == std::string::npos)
      continue;
    prepared.push_back(core::PrepareSentenceData(schema, pinyin, settings, model));
    if (!caches.empty())
      continue;  // as in the service, only the schema in use has its common-character index
    caches.push_back(std::make_shared<sentence_host::SentenceIndexCache>());
    prepared.push_back(caches.back()->Get(prepared.back(), settings, true));
  }
  Print("heap_prepared_mib", HeapMib() - before);

  core::SourceDigest digest(0, 0);
  for (const auto& [name, schema] : schemas) {
    AddLexicon(digest, schema->lexicon);
    AddMetadata(digest, schema->lexicon, schema->metadata);
  }
  if (pinyin)
    AddLexicon(digest, *pinyin);
  for (const auto& data : prepared)
    AddSentence(digest, *data, pinyin.get());
  const core::SourceKey key = digest.Key();
  std::printf("lookup_digest %016llx%016llx\n", static_cast<unsigned long long>(key.high),
              static_cast<unsigned long long>(key.low));
  return 0;
}
