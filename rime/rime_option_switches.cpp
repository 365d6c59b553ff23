#include "rime/rime_option_switches.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "rime/rime_text.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
namespace {

constexpr char kSwitchesKey[] = "switches";
constexpr char kSaveOptionsKey[] = "switcher/save_options";

// An engine configuration, closed with the object.
class OpenConfig {
 public:
  explicit OpenConfig(RimeApi* api) : api_(api) {}
  ~OpenConfig() {
    if (open_)
      api_->config_close(&config_);
  }
  OpenConfig(const OpenConfig&) = delete;
  OpenConfig& operator=(const OpenConfig&) = delete;

  bool schema(const std::string& id) { return open_ = api_->schema_open(id.c_str(), &config_); }
  bool config(const char* id) { return open_ = api_->config_open(id, &config_); }
  bool user(const char* id) { return open_ = api_->user_config_open(id, &config_); }

  std::size_t listSize(const std::string& key) {
    return api_->config_list_size(&config_, key.c_str());
  }
  // A missing string value counts as empty.
  std::string text(const std::string& key) {
    const char* value = api_->config_get_cstring(&config_, key.c_str());
    return value ? value : "";
  }
  std::optional<bool> boolean(const std::string& key) {
    Bool value = False;
    if (!api_->config_get_bool(&config_, key.c_str(), &value))
      return std::nullopt;
    return value != False;
  }
  bool exists(const std::string& key) {
    return boolean(key).has_value() || api_->config_get_cstring(&config_, key.c_str());
  }
  bool setBoolean(const std::string& key, bool value) {
    return api_->config_set_bool(&config_, key.c_str(), value ? True : False);
  }

 private:
  RimeApi* api_;
  RimeConfig config_ = {};
  bool open_ = false;
};

std::string Item(const std::string& list, std::size_t index) {
  return list + "/@" + std::to_string(index);
}

bool OptionOn(RimeApi* api, RimeSessionId session, const std::string& option) {
  return api->get_option(session, option.c_str()) != False;
}

void AddSimpleSwitch(OpenConfig& schema, RimeApi* api, RimeSessionId session, std::size_t group,
                     const std::string& name, std::vector<RimeOptionEntry>& entries) {
  const std::string states = Item(kSwitchesKey, group) + "/states";
  const bool on = OptionOn(api, session, name);
  for (std::size_t state : {0u, 1u}) {
    std::string title = schema.text(Item(states, state));
    if (title.empty())
      title = name + (state == 0 ? "：关" : "：开");
    entries.push_back({group, std::move(title), name, state == 1, {}, on == (state == 1)});
  }
}

void AddRadioGroup(OpenConfig& schema, RimeApi* api, RimeSessionId session, std::size_t group,
                   std::vector<RimeOptionEntry>& entries) {
  const std::string base = Item(kSwitchesKey, group);
  const std::string options = base + "/options";
  const std::size_t count = std::min(schema.listSize(options), kMaximumRadioOptions);
  std::vector<std::string> peers;
  for (std::size_t j = 0; j < count; ++j) {
    std::string name = schema.text(Item(options, j));
    if (!name.empty())
      peers.push_back(std::move(name));
  }
  for (std::size_t j = 0; j < peers.size(); ++j) {
    std::string title = schema.text(Item(base + "/states", j));
    if (title.empty())
      title = peers[j];
    entries.push_back(
        {group, std::move(title), peers[j], true, peers, OptionOn(api, session, peers[j])});
  }
}

// The schema ids of the legacy document: in name order, `first` moved to the front.
std::vector<std::string> OrderedSchemaIds(const nlohmann::json& document,
                                          const std::string& first) {
  std::vector<std::string> ids;
  for (const auto& [id, value] : document.items())
    ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  const auto own = std::find(ids.begin(), ids.end(), first);
  if (own != ids.end())
    std::rotate(ids.begin(), own, own + 1);
  return ids;
}

std::optional<bool> LegacyValue(const nlohmann::json& document, const std::vector<std::string>& ids,
                                const std::string& option) {
  for (const std::string& id : ids) {
    const nlohmann::json& schema = document.at(id);
    if (!schema.is_object())
      continue;
    const auto found = schema.find(option);
    if (found != schema.end() && found->is_boolean())
      return found->get<bool>();
  }
  return std::nullopt;
}

}  // namespace

std::vector<RimeOptionEntry> ReadOptionEntries(RimeApi* api, RimeSessionId session,
                                               const std::string& schemaId) {
  std::vector<RimeOptionEntry> entries;
  OpenConfig schema(api);
  if (!schema.schema(schemaId))
    return entries;
  const std::size_t count = std::min(schema.listSize(kSwitchesKey), kMaximumSwitches);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = schema.text(Item(kSwitchesKey, i) + "/name");
    if (!name.empty())
      AddSimpleSwitch(schema, api, session, i, name, entries);
    else
      AddRadioGroup(schema, api, session, i, entries);
  }
  return entries;
}

std::optional<std::set<std::string>> RememberedOptions(RimeApi* api) {
  OpenConfig defaults(api);
  if (!defaults.config("default"))
    return std::nullopt;
  const std::size_t count = defaults.listSize(kSaveOptionsKey);
  if (count > kMaximumRememberedOptions)
    return std::nullopt;
  std::set<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = defaults.text(Item(kSaveOptionsKey, i));
    if (!name.empty())
      names.insert(std::move(name));
  }
  return names;
}

RimeOptionChange ApplyOptionEntry(RimeApi* api, RimeSessionId session,
                                  const RimeOptionEntry& entry) {
  RimeOptionChange change;
  std::map<std::string, bool> desired;
  for (const std::string& peer : entry.peers)
    desired[peer] = false;
  desired[entry.option] = entry.value;

  const auto remembered = RememberedOptions(api);
  if (!remembered) {
    change.error = kOptionConfigurationUnreadable;
    return change;
  }
  const bool remembers = std::any_of(desired.begin(), desired.end(), [&](const auto& option) {
    return remembered->count(option.first) > 0;
  });
  OpenConfig user(api);
  if (remembers && !user.user("user")) {
    change.error = kOptionConfigurationUnreadable;
    return change;
  }

  const auto ascii = desired.find("ascii_mode");
  if (ascii != desired.end() && ascii->second) {
    const char* input = api->get_input(session);
    change.literal = input ? input : "";
    if (!change.literal.empty())
      api->clear_composition(session);
  }
  for (const std::string& peer : entry.peers) {
    if (peer != entry.option)
      api->set_option(session, peer.c_str(), False);
  }
  api->set_option(session, entry.option.c_str(), entry.value ? True : False);
  change.changed = true;

  for (const auto& [option, value] : desired) {
    if (remembered->count(option) == 0)
      continue;
    if (!user.setBoolean(kRememberedOptionPrefix + option, OptionOn(api, session, option)))
      change.error = kOptionNotSaved;
  }
  return change;
}

fs::path LegacyOptionsPath(const fs::path& userFolder) {
  const fs::path parent = userFolder.parent_path();
  const fs::path profileRoot = parent.filename() == "码表" ? parent.parent_path() : parent;
  return profileRoot / kLegacyOptionsFile;
}

void MigrateLegacyOptions(RimeApi* api, const fs::path& legacyFile, const std::string& schemaId) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(legacyFile, error)))
    return;
  OpenConfig user(api);
  if (!user.user("user") || user.boolean(kLegacyMigratedKey).value_or(false))
    return;
  const auto bytes = ReadBoundedFile(legacyFile, kLegacyOptionsLimit);
  if (!bytes)
    return;
  const nlohmann::json document = nlohmann::json::parse(*bytes, nullptr, false);
  const auto remembered = RememberedOptions(api);
  if (!remembered || !document.is_object())
    return;
  const std::vector<std::string> ids = OrderedSchemaIds(document, schemaId);
  for (const std::string& option : *remembered) {
    const std::string key = kRememberedOptionPrefix + option;
    if (user.exists(key))
      continue;
    const auto value = LegacyValue(document, ids, option);
    // A store that fails leaves the marker unset, so the move is tried again next time.
    if (value && !user.setBoolean(key, *value))
      return;
  }
  user.setBoolean(kLegacyMigratedKey, true);
}

}  // namespace tolvane::rime
