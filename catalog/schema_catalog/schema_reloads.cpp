// Reloads of single schemas and rediscovery of the native schema library.
#include <unistd.h>

#include <algorithm>
#include <exception>

#include "catalog/library/native_schema_library.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/input_option_conversions.h"
#include "core/table/composition/pinyin_reverse_lookup.h"
#include "platform/system_log.h"
#include "sentence_host/freed_memory.h"

namespace tolvane::catalog {

namespace fs = std::filesystem;
using platform::QueueClass;

namespace {

constexpr char kReloadFailed[] = "码表重载失败，旧快照保留；请检查文件后重新准备。";
constexpr char kDecoderFailed[] = "码表已读取，但整句解码器准备失败，原会话继续保留。";

}  // namespace

// What a reload hands back to the main queue.
struct TolvaneSchemaCatalog::LoadResult {
  std::string name;
  std::uint64_t epoch = 0;
  std::shared_ptr<const core::SchemaLexicon> lexicon;
  bool sentence = false;
  std::shared_ptr<const PreparedSentence> prepared;
  std::exception_ptr decoderFailure;
};

bool TolvaneSchemaCatalog::retryPreparation(std::string_view name) {
  const std::vector<std::string> listed = names();
  if (name.empty() || std::find(listed.begin(), listed.end(), name) == listed.end() ||
      isRime(name) || isPreparing(name)) {
    return false;
  }
  reloadUserSchema(name);
  return true;
}

void TolvaneSchemaCatalog::reloadUserSchema(std::string_view requested) {
  const std::string name(requested);
  const std::vector<std::string> listed = names();
  if (std::find(listed.begin(), listed.end(), name) == listed.end() || isRime(name)) {
    return;
  }
  preparingSchemas_.insert(name);
  preparationErrors_.erase(name);
  if (userLexiconWatch_) {
    userLexiconWatch_->acceptCurrentSchema(name);
  }
  const std::uint64_t started = ++lexiconEpochs_[name];
  std::weak_ptr<bool> alive = alive_;
  platform::AsyncGlobal(
      QueueClass::kUtility,
      [load = services_.loadSchema, tables = tables_, preferences = preferences_, name, started,
       sentence = isSentence(name), options = inputOptions_, model = model_, alive, this] {
        LoadResult result{name, started, nullptr, sentence, nullptr, nullptr};
        try {
          result.lexicon = load(tables, preferences, name);
        } catch (...) {
          platform::AsyncMain([alive, this, name, started] {
            if (alive.lock()) {
              failReload(name, started);
            }
          });
          return;
        }
        if (sentence) {
          try {
            auto pinyin = core::LoadSharedPinyinLexicon(tables.parent_path(), false);
            const core::RuntimeSentenceSettings settings =
                TLApplySentenceDecoderOptions(options, core::RuntimeSentenceSettings{});
            result.prepared =
                core::RuntimeSentenceDecoder::Prepare(result.lexicon, pinyin, settings, model);
          } catch (...) {
            result.decoderFailure = std::current_exception();
          }
        }
        platform::AsyncMain([alive, this, result = std::move(result)]() mutable {
          if (alive.lock()) {
            finishReload(std::move(result));
          }
        });
      });
}

void TolvaneSchemaCatalog::finishReload(LoadResult result) {
  if (epoch(result.name) != result.epoch) {
    return;  // overtaken by a newer load
  }
  preparingSchemas_.erase(result.name);
  schemas_[result.name] = result.lexicon;
  if (result.sentence) {
    std::promise<std::shared_ptr<const PreparedSentence>> promise;
    if (result.decoderFailure) {
      promise.set_exception(result.decoderFailure);
    } else {
      promise.set_value(result.prepared);
    }
    forgetSentencePreparation(result.name);
    futures_[result.name] = TLSentencePreparation{promise.get_future().share(), {}};
  }
  lexiconGenerations_[result.name] = lexiconGeneration(result.name) + 1;
  post(kSettingsChangedNotification);
  nlohmann::json info = {{"schema", result.name}};
  if (result.decoderFailure) {
    info["decoderError"] = kDecoderFailed;
  }
  post(kLexiconReloadedNotification, std::move(info));
}

void TolvaneSchemaCatalog::failReload(const std::string& name, std::uint64_t started) {
  if (epoch(name) != started) {
    return;
  }
  preparingSchemas_.erase(name);
  preparationErrors_[name] = kReloadFailed;
  post(kLexiconReloadedNotification, {{"schema", name}, {"error", kReloadFailed}});
}

void TolvaneSchemaCatalog::forgetSentencePreparation(std::string_view name) {
  const auto it = futures_.find(std::string(name));
  if (it == futures_.end()) {
    return;
  }
  if (recentSentenceIndexes_ && recentSentenceIndexes_ == it->second.indexes.lock()) {
    recentSentenceIndexes_.reset();
  }
  futures_.erase(it);
}

void TolvaneSchemaCatalog::externalLexiconChanged(const nlohmann::json& userInfo) {
  if (!userInfo.is_object()) {
    return;
  }
  const auto origin = userInfo.find("origin");
  if (origin != userInfo.end() && origin->is_number() &&
      origin->get<long long>() == static_cast<long long>(::getpid())) {
    return;  // this process reloaded already
  }
  const auto schemaName = userInfo.find("schema");
  if (schemaName != userInfo.end() && schemaName->is_string()) {
    reloadUserSchema(schemaName->get<std::string>());
  }
}

void TolvaneSchemaCatalog::refreshPinyinLexicon() {
  // Before the first load is installed, the start-up preparation is still reading the tables.
  if (refreshingPinyin_ || !pinyinLexicon_) {
    return;
  }
  refreshingPinyin_ = true;
  std::weak_ptr<bool> alive = alive_;
  platform::AsyncGlobal(QueueClass::kUtility, [root = tables_.parent_path(), alive, this] {
    const sentence_host::TLFreedMemoryOnExit release;
    std::shared_ptr<const core::CompactLexicon> pinyin;
    try {
      pinyin = core::LoadSharedPinyinLexicon(root, false);  // unchanged files: the same lexicon
    } catch (...) {
      platform::LogToSystem("Tolvane pinyin table preparation failed");
    }
    OnMain(alive, this, [pinyin](TolvaneSchemaCatalog& catalog) {
      catalog.refreshingPinyin_ = false;
      if (!pinyin || pinyin == catalog.pinyinLexicon_) {
        return;
      }
      catalog.pinyinLexicon_ = pinyin;
      for (const std::string& name : catalog.names()) {
        if (catalog.isSentence(name) && catalog.schemas_.contains(name)) {
          catalog.reloadUserSchema(name);
        }
      }
    });
  });
}

void TolvaneSchemaCatalog::refreshNativeSchemas() {
  if (nativeSourceWatch_) {
    nativeSourceWatch_->updateWatch();
  }
  refreshPinyinLexicon();
  if (refreshingNative_) {
    refreshNativeAgain_ = true;
    return;
  }
  refreshingNative_ = true;
  std::weak_ptr<bool> alive = alive_;
  platform::AsyncGlobal(QueueClass::kUtility, [preferences = preferences_, alive, this] {
    std::optional<std::vector<std::string>> discovered;
    std::optional<std::map<std::string, std::string>> stamps;
    try {
      discovered = TLDiscoverNativeSchemas(preferences);
      if (discovered) {
        stamps = TLNativeSchemaStamps(preferences, *discovered);
      }
    } catch (...) {
      discovered.reset();
    }
    platform::AsyncMain(
        [alive, this, discovered = std::move(discovered), stamps = std::move(stamps)]() mutable {
          if (alive.lock()) {
            finishRediscovery(std::move(discovered), std::move(stamps));
          }
        });
  });
}

void TolvaneSchemaCatalog::finishRediscovery(
    std::optional<std::vector<std::string>> discovered,
    std::optional<std::map<std::string, std::string>> stamps) {
  refreshingNative_ = false;
  if (discovered && stamps) {
    std::vector<std::string> ordered = TLOrderedNativeSchemas(tables_, preferences_, *discovered);
    const bool changed = ordered != nativeNames_;
    const std::vector<std::string> oldNames = std::move(nativeNames_);
    const std::map<std::string, std::string> oldStamps = std::move(nativeSourceStamps_);
    nativeNames_ = ordered;
    nativeSourceStamps_ = std::move(*stamps);
    if (changed) {
      for (const std::string& name : oldNames) {
        if (std::find(ordered.begin(), ordered.end(), name) == ordered.end() && isSentence(name)) {
          ++lexiconEpochs_[name];
          forgetSentencePreparation(name);
          schemas_.erase(name);
          preparingSchemas_.erase(name);
        }
      }
      replaceUserLexiconWatch(ordered);
    }
    for (const std::string& name : ordered) {
      const auto before = oldStamps.find(name);
      const auto after = nativeSourceStamps_.find(name);
      const bool hadBefore = before != oldStamps.end();
      const bool hasAfter = after != nativeSourceStamps_.end();
      if ((hadBefore || hasAfter) && (hadBefore != hasAfter || before->second != after->second)) {
        reloadUserSchema(name);
      }
    }
    if (changed) {
      post(kNativeSchemasChangedNotification);
    }
  }
  if (refreshNativeAgain_) {
    refreshNativeAgain_ = false;
    refreshNativeSchemas();
  }
}

void TolvaneSchemaCatalog::replaceUserLexiconWatch(const std::vector<std::string>& names) {
  if (!services_.userLexiconWatch) {
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  userLexiconWatch_ = services_.userLexiconWatch(
      libraryFolder(), names, [alive, this](const std::vector<std::string>& changed) {
        if (alive.lock()) {
          for (const std::string& name : changed) {
            reloadUserSchema(name);
          }
        }
      });
}

void TolvaneSchemaCatalog::refreshUserLexicons() {
  if (userLexiconWatch_) {
    userLexiconWatch_->refresh();
  }
}

void TolvaneSchemaCatalog::importNativeSchemaDirectory(const fs::path& folder,
                                                       ImportCompletion completion) {
  std::weak_ptr<bool> alive = alive_;
  platform::AsyncGlobal(QueueClass::kUtility, [folder, preferences = preferences_, alive, this,
                                               completion = std::move(completion)] {
    platform::Error error;
    std::optional<fs::path> imported;
    try {
      imported = TLImportNativeSchemaDirectory(folder, preferences, &error);
    } catch (const std::exception& failure) {
      error = {std::string(kNativeImportErrorDomain), 1, failure.what()};
    }
    platform::AsyncMain([alive, this, imported, error, completion] {
      if (imported && alive.lock()) {
        refreshNativeSchemas();
      }
      if (completion) {
        completion(imported, imported ? std::nullopt : std::optional<platform::Error>(error));
      }
    });
  });
}

void TolvaneSchemaCatalog::installAdjustedLexicon(
    std::string_view name, std::shared_ptr<const core::SchemaLexicon> lexicon) {
  const std::string key(name);
  // A reload that began before the adjustment read a file without it; it must not land.
  ++lexiconEpochs_[key];
  schemas_[key] = std::move(lexicon);
  lexiconGenerations_[key] = lexiconGeneration(key) + 1;
}

}  // namespace tolvane::catalog
