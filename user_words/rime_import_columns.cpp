// The header of a Rime dictionary, read through librime's configuration reader alone: no Rime
// set-up, deployment or session is needed to load a YAML text.

#include <rime_api.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/utf8.h"
#include "user_words/adjustment_file.h"
#include "user_words/support/file_bytes.h"
#include "user_words/word_import.h"

namespace tolvane::user_words {

namespace {

// The refusal text in ReadImportTables spells this number out, so the two change together.
constexpr std::size_t kImportTableLimit = 128;
// Counted in UTF-8 bytes, not characters: 85 three-byte characters (255 bytes) pass, 86 (258
// bytes) are refused.
constexpr std::size_t kImportTableNameLimit = 256;
constexpr std::size_t kMinColumns = 2;
constexpr std::size_t kMaxColumns = 64;

// One loaded configuration, closed on every path.
class HeaderConfig {
 public:
  explicit HeaderConfig(RimeApi* api) : api_(api) {}
  ~HeaderConfig() {
    // A load that fails has allocated the configuration all the same.
    if (config_.ptr != nullptr) {
      api_->config_close(&config_);
    }
  }
  HeaderConfig(const HeaderConfig&) = delete;
  HeaderConfig& operator=(const HeaderConfig&) = delete;

  bool Load(const std::string& yaml) {
    return api_->config_load_string(&config_, yaml.c_str()) != 0;
  }

  // The root's keys, or nothing when the root is not a map.
  std::optional<std::vector<std::string>> RootKeys() {
    RimeConfigIterator iterator;
    if (!api_->config_begin_map(&iterator, &config_, "")) {
      return std::nullopt;
    }
    std::vector<std::string> keys;
    while (api_->config_next(&iterator)) {
      keys.emplace_back(iterator.key);
    }
    api_->config_end(&iterator);
    return keys;
  }

  // The length of the list at `key`, or nothing when it is not a list.
  std::optional<std::size_t> ListSize(const char* key) {
    RimeConfigIterator iterator;
    // Starting an iteration serves as the type test, since a count alone could not tell an empty
    // list from a value that is no list.
    if (!api_->config_begin_list(&iterator, &config_, key)) {
      return std::nullopt;
    }
    api_->config_end(&iterator);
    return api_->config_list_size(&config_, key);
  }

  // The pointer belongs to the configuration and is null when the key has no text, so callers test
  // it and copy what they keep before this object closes.
  const char* String(const std::string& key) {
    return api_->config_get_cstring(&config_, key.c_str());
  }

  // The value starts as the fallback, so a missing key or one that is not a boolean leaves the
  // fallback standing.
  bool Flag(const char* key, bool fallback) {
    ::Bool value = fallback ? True : False;
    api_->config_get_bool(&config_, key, &value);
    return value != 0;
  }

 private:
  RimeApi* api_;
  RimeConfig config_{};
};

bool Contains(const std::vector<std::string>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Names are appended as they are checked, so after false the list may hold those before the bad
// one. An empty list adds nothing and succeeds.
bool ReadImportTables(HeaderConfig& config, std::vector<std::string>& names,
                      platform::Error* error) {
  std::optional<std::size_t> size = config.ListSize("import_tables");
  if (!size) {
    return Fail(error, "import_tables 必须是字典名列表。");
  }
  if (*size > kImportTableLimit) {
    return Fail(error, "引用表超过 128 份，未导入。");
  }
  for (std::size_t i = 0; i < *size; ++i) {
    const char* name = config.String("import_tables/@" + std::to_string(i));
    std::string_view text = name != nullptr ? name : "";
    if (text.empty() || text.size() > kImportTableNameLimit) {
      return Fail(error, "引用字典名无效。");
    }
    names.emplace_back(text);
  }
  return true;
}

// Positions count from zero: [code, text, weight] gives codeColumn 0, textColumn 1 and
// weightColumn 2. The two column references are written only once the whole list has passed.
bool ReadColumns(HeaderConfig& config, std::size_t& textColumn, std::size_t& codeColumn,
                 RimeImportOrder& order, platform::Error* error) {
  std::optional<std::size_t> size = config.ListSize("columns");
  if (!size || *size < kMinColumns || *size > kMaxColumns) {
    return Fail(error, "columns 必须是包含 text 和 code 的列名列表（最多 64 列）。");
  }
  std::vector<std::string> names;
  std::optional<std::size_t> text;
  std::optional<std::size_t> code;
  // Once a list is given, the default weight position must not survive: [text, code] means no
  // weight column at all.
  order.weightColumn.reset();
  for (std::size_t i = 0; i < *size; ++i) {
    const char* name = config.String("columns/@" + std::to_string(i));
    if (name == nullptr || *name == '\0' || Contains(names, name)) {
      return Fail(error, "columns 含空白、非文本或重复列名，整批未导入。");
    }
    names.emplace_back(name);
    // Other names are accepted and still take up a position, so [text, stem, code] puts code at 2.
    if (names.back() == "text") {
      text = i;
    } else if (names.back() == "code") {
      code = i;
    } else if (names.back() == "weight") {
      order.weightColumn = i;
    }
  }
  if (!text || !code) {
    return Fail(error, "columns 缺少 text 或 code，无法迁移到原生码表。");
  }
  textColumn = *text;
  codeColumn = *code;
  return true;
}

}  // namespace

bool ImportColumns(std::u16string_view header, std::size_t& textColumn, std::size_t& codeColumn,
                   platform::Error* error, std::vector<std::string>* importTables,
                   RimeImportOrder& order) {
  HeaderConfig config(rime_get_api());
  if (!config.Load(platform::Utf8String(header))) {
    return Fail(error, "Rime 字典 YAML 文件头无效，整批未导入。");
  }
  std::optional<std::vector<std::string>> keys = config.RootKeys();
  if (!keys) {
    return Fail(error, "Rime 字典文件头必须是 YAML 映射。");
  }
  // Presence is tested first because ListSize answers nothing for an absent key too, which
  // ReadImportTables would refuse.
  if (importTables != nullptr && Contains(*keys, "import_tables") &&
      !ReadImportTables(config, *importTables, error)) {
    return false;
  }
  bool preset = config.Flag("use_preset_vocabulary", false);
  const char* vocabulary = config.String("vocabulary");
  const char* sort = config.String("sort");
  order.originalOrder = sort != nullptr && std::string_view(sort) == "original";
  // A vocabulary key wins even if use_preset_vocabulary is false. An empty value falls back to
  // essay, and one that fails strict decoding becomes U+FFFD, so order.vocabulary stays set.
  if (vocabulary != nullptr) {
    order.vocabulary =
        *vocabulary != '\0' ? platform::DecodeStrictUtf8(vocabulary).value_or(u"\uFFFD") : u"essay";
  } else if (preset) {
    order.vocabulary = u"essay";
  } else {
    order.vocabulary.reset();
  }
  // A header with none of the three ordering keys gives true; use_preset_vocabulary: true alone,
  // or sort: original alone, gives false.
  order.sortByWeight = !order.vocabulary && !order.originalOrder;
  // The layout without a columns key is text, code, weight; ReadColumns replaces all three
  // positions.
  order.weightColumn = 2;
  textColumn = 0;
  codeColumn = 1;
  if (!Contains(*keys, "columns")) {
    return true;
  }
  return ReadColumns(config, textColumn, codeColumn, order, error);
}

}  // namespace tolvane::user_words
