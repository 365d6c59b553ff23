/*
 * Works out which user dictionaries a schema writes by walking its engine/translators list. Each
 * item is read as text, TargetOf resolves it to a namespace and a dictionary name through further
 * configuration keys, and the name must pass TLValidRimeUserDictionaryName. The configuration
 * belongs to the caller, but the list iterator is opened and ended here.
 */
#include "rime/rime_dictionary_targets.h"

#include <cstring>
#include <set>

#include "platform/text/utf8.h"
#include "rime/rime_text.h"

namespace tolvane::rime {
namespace {

constexpr int kTranslatorLimit = 256;
constexpr std::size_t kNameBytes = 240;

std::optional<std::string> ConfigString(RimeApi* api, RimeConfig* config, const std::string& key) {
  char buffer[4096];
  std::memset(buffer, 0, sizeof buffer);
  if (!api->config_get_string(config, key.c_str(), buffer, sizeof buffer))
    return std::nullopt;
  return std::string(buffer);
}

// The user dictionary of one translator item ("class@namespace"), if it writes one.
std::optional<RimeDictionaryTarget> TargetOf(RimeApi* api, RimeConfig* config,
                                             const std::string& item) {
  // "table_translator@custom_phrase" gives the namespace custom_phrase, and a bare
  // "script_translator" gives translator. An item that ends in "@" has an empty namespace and is
  // dropped.
  auto at = item.find('@');
  std::string kind = item.substr(0, at);
  std::string ns = at == std::string::npos ? "translator" : item.substr(at + 1);
  if ((kind != "table_translator" && kind != "script_translator") || ns.empty())
    return std::nullopt;
  // Starts as True so that a schema without the key counts as having its user dictionary enabled.
  Bool enabled = True;
  if (api->config_get_bool(config, (ns + "/enable_user_dict").c_str(), &enabled) && !enabled) {
    return std::nullopt;
  }
  // A missing db_class is accepted as userdb; only a different explicit value rules the translator
  // out.
  auto dbClass = ConfigString(api, config, ns + "/db_class");
  if (dbClass && *dbClass != "userdb")
    return std::nullopt;
  auto name = ConfigString(api, config, ns + "/user_dict");
  // An explicit user_dict is taken whole, while the fallback is cut at its first dot, so
  // luna_pinyin.extended becomes luna_pinyin. A name that starts with a dot is left uncut, and the
  // name check below then rejects it.
  if (!name) {
    name = ConfigString(api, config, ns + "/dictionary");
    if (name) {
      auto dot = name->find('.');
      if (dot != std::string::npos && dot != 0)
        name->erase(dot);
    }
  }
  if (!name || !TLValidRimeUserDictionaryName(*name))
    return std::nullopt;
  return RimeDictionaryTarget{*name, ns, "", ""};
}

}  // namespace

bool TLValidRimeUserDictionaryName(std::string_view name) {
  // The limit counts bytes, so 80 ideographs of three bytes each just fit.
  return !name.empty() && name.size() <= kNameBytes && !name.starts_with(".") &&
         name.find_first_of("/\\:") == std::string_view::npos && !HasControlCharacter(name);
}

std::vector<RimeDictionaryTarget> TLRimeUserDictionaryTargetsForConfig(RimeApi* api,
                                                                       RimeConfig* config) {
  std::vector<RimeDictionaryTarget> targets;
  if (!api || !config || !config->ptr)
    return targets;
  RimeConfigIterator iterator{};
  if (!api->config_begin_list(&iterator, config, "engine/translators"))
    return targets;
  // Keyed by namespace and dictionary, so one dictionary reached through two namespaces stays as
  // two targets.
  std::set<std::string> seen;
  try {
    // The limit counts visited items, including those that are skipped.
    for (int count = 0; count < kTranslatorLimit && api->config_next(&iterator); ++count) {
      auto item = ConfigString(api, config, iterator.path);
      if (!item || !platform::IsValidUtf8(*item))
        continue;
      auto target = TargetOf(api, config, *item);
      if (target && seen.insert(target->ns + "/" + target->dictionary).second) {
        targets.push_back(std::move(*target));
      }
    }
  } catch (const std::exception&) {
  }
  // Reached after an exception too, since the catch above swallows it; the targets found so far
  // are still returned.
  api->config_end(&iterator);
  return targets;
}

}  // namespace tolvane::rime
