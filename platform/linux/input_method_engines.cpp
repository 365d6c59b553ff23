/*
 * Lists, reads and switches IBus engines over the daemon's bus, and keeps the enabled engines and
 * their order in GSettings. Both ways start from State: `connected` gives a live bus or null,
 * trying a new one when the old is lost, and `settings` stays null when the schema is not
 * installed. A missing daemon and missing settings are thus separate failures.
 */
#include "platform/input_method_engines.h"

#include <ibus.h>

#include "platform/linux/glib_ptr.h"
#include "platform/linux/launch_environment.h"
#include "platform/main_loop.h"

namespace tolvane::platform {
namespace {

using linux_glib::GObjectPtr;

constexpr const char* kGeneralSchema = "org.freedesktop.ibus.general";
constexpr const char* kEnabledKey = "preload-engines";
constexpr const char* kOrderKey = "engines-order";

// IBus reports failed calls as warnings on standard error; the answers already tell.
void quietIBusWarnings() {
  // Criticals and errors keep their usual handler.
  g_log_set_handler(
      "IBUS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
}

// The daemon's general settings, when their schema is installed.
GObjectPtr<GSettings> generalSettings() {
  // g_settings_new ends the program on a schema that is not installed, so it is looked up first;
  // only its presence matters, hence the unref.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, kGeneralSchema, TRUE) : nullptr;
  if (schema == nullptr)
    return nullptr;
  g_settings_schema_unref(schema);
  return GObjectPtr<GSettings>(g_settings_new(kGeneralSchema));
}

// Null settings read as an empty list; HasPreferences tells the two apart.
std::vector<std::string> list(GSettings* settings, const char* key) {
  std::vector<std::string> items;
  if (settings == nullptr)
    return items;
  gchar** values = g_settings_get_strv(settings, key);
  for (gchar** value = values; value && *value; ++value)
    items.emplace_back(*value);
  g_strfreev(values);
  return items;
}

bool setList(GSettings* settings, const char* key, const std::vector<std::string>& items) {
  if (settings == nullptr)
    return false;
  // The array borrows the strings of `items` and ends with the null that g_settings_set_strv looks
  // for.
  std::vector<const gchar*> values;
  values.reserve(items.size() + 1);
  for (const auto& item : items)
    values.push_back(item.c_str());
  values.push_back(nullptr);
  const bool written = g_settings_set_strv(settings, key, values.data()) == TRUE;
  // Blocks until pending writes are done, so a process that exits right after does not lose them.
  g_settings_sync();
  return written;
}

}  // namespace

struct InputMethodEngines::State {
  GObjectPtr<IBusBus> bus;
  GObjectPtr<GSettings> settings;

  // The pointer stays owned by `bus`; a later call may replace the bus, so fetch it anew in each
  // method.
  IBusBus* connected() {
    if (bus && ibus_bus_is_connected(bus.get()))
      return bus.get();
    bus.reset(ibus_bus_new());
    return bus && ibus_bus_is_connected(bus.get()) ? bus.get() : nullptr;
  }
};

InputMethodEngines::InputMethodEngines() : state_(std::make_unique<State>()) {
  ibus_init();
  quietIBusWarnings();
  state_->settings = generalSettings();
}

InputMethodEngines::~InputMethodEngines() = default;

std::optional<std::vector<std::string>> InputMethodEngines::Known() {
  IBusBus* bus = state_->connected();
  if (bus == nullptr)
    return std::nullopt;
  std::vector<std::string> names;
  GList* engines = ibus_bus_list_engines(bus);
  for (GList* item = engines; item != nullptr; item = item->next) {
    auto* description = IBUS_ENGINE_DESC(item->data);
    names.emplace_back(ibus_engine_desc_get_name(description));
    // The list and its descriptions belong to the caller; g_list_free frees only the nodes.
    g_object_unref(description);
  }
  g_list_free(engines);
  return names;
}

// Empty both without a daemon and without a global engine.
std::string InputMethodEngines::Current() {
  IBusBus* bus = state_->connected();
  if (bus == nullptr)
    return {};
  IBusEngineDesc* engine = ibus_bus_get_global_engine(bus);
  if (engine == nullptr)
    return {};
  std::string name = ibus_engine_desc_get_name(engine);
  g_object_unref(engine);
  return name;
}

// nullopt tells that there is no connection; false, that the call failed or timed out.
std::optional<bool> InputMethodEngines::Select(const std::string& name,
                                               std::chrono::milliseconds timeout) {
  IBusBus* bus = state_->connected();
  if (bus == nullptr)
    return std::nullopt;
  struct Call {
    bool done = false;
    bool selected = false;
  } call;
  ibus_bus_set_global_engine_async(
      bus, name.c_str(), static_cast<gint>(timeout.count()), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* state = static_cast<Call*>(data);
        state->selected =
            ibus_bus_set_global_engine_async_finish(IBUS_BUS(source), result, nullptr) == TRUE;
        state->done = true;
      },
      &call);
  // The reply always comes: IBus ends the call at its time-out.
  RunMainLoopUntil([&] { return call.done; }, timeout * 2);
  // The callback writes into `call` on this stack, so returning before it has run would leave it a
  // dangling pointer. Should the wait above end early, this blocks until then.
  while (!call.done)
    g_main_context_iteration(nullptr, TRUE);
  return call.selected;
}

bool InputMethodEngines::HasPreferences() const {
  return state_->settings != nullptr;
}

std::vector<std::string> InputMethodEngines::Enabled() const {
  return list(state_->settings.get(), kEnabledKey);
}

bool InputMethodEngines::SetEnabled(const std::vector<std::string>& names) {
  return setList(state_->settings.get(), kEnabledKey, names);
}

std::vector<std::string> InputMethodEngines::Order() const {
  return list(state_->settings.get(), kOrderKey);
}

bool InputMethodEngines::SetOrder(const std::vector<std::string>& names) {
  return setList(state_->settings.get(), kOrderKey, names);
}

bool OpenInputMethodPreferences() {
  char program[] = "ibus-setup";
  char* argv[] = {program, nullptr};
  const linux_glib::GStrvPtr environment = linux_glib::LaunchEnvironment();
  // True says only that the program started; its exit is not watched.
  return g_spawn_async(nullptr, argv, environment.get(), G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                       nullptr, nullptr) == TRUE;
}

}  // namespace tolvane::platform
