#include "maintenance/tool/ibus_input_sources.h"

#include <glib/gstdio.h>
#include <ibus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "maintenance/tool/installation.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/url_scheme_handler.h"
#include "platform/input_method_registration.h"
#include "platform/linux/glib_ptr.h"
#include "platform/main_loop.h"
#include "platform/user_folders.h"

namespace tolvane::maintenance {
namespace {

using platform::linux_glib::GCharPtr;
using platform::linux_glib::GErrorPtr;
using platform::linux_glib::GObjectPtr;

constexpr int kNoFramework = -1;
constexpr int kFailed = 1;
constexpr std::chrono::milliseconds kSelectTimeout{3000};
constexpr const char* kSystemComponents = "/usr/share/ibus/component";
constexpr const char* kGeneralSchema = "org.freedesktop.ibus.general";
constexpr const char* kComponentFile = "org.tolvane.inputmethod.Tolvane.xml";
constexpr const char* kEnvironmentFile = "60-tolvane-ibus.conf";

std::string componentFolder() {
  return platform::UserInputMethodComponentFolder();
}
std::string componentPath() {
  return Join(componentFolder(), kComponentFile);
}
std::string environmentPath() {
  return Join(platform::CurrentUserFolders().configHome.string(),
              std::string("environment.d/") + kEnvironmentFile);
}
// The component folder, and IBus's GTK input module told to wait for each key's answer before
// the next key: without it GTK 4, the browsers and LibreOffice let a key the engine leaves to
// them overtake the text committed just before it. "true" and not "1": Qt's module takes only 1,
// and Qt keeps the order only while it does not wait.
std::string environmentText() {
  return "IBUS_COMPONENT_PATH=${IBUS_COMPONENT_PATH:-" + std::string(kSystemComponents) +
         "}:" + componentFolder() + "\nIBUS_ENABLE_SYNC_MODE=true\n";
}

std::string readText(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
    return {};
  const GCharPtr owner(contents);
  return std::string(contents, length);
}

// Written beside the target and renamed over it, so a reader never sees half a file.
bool writeText(const std::string& path, const std::string& text) {
  if (g_mkdir_with_parents(Parent(path).c_str(), 0700) != 0)
    return false;
  return g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                             nullptr) == TRUE;
}

std::string xmlText(const std::string& text) {
  const GCharPtr escaped(g_markup_escape_text(text.c_str(), -1));
  return escaped.get();
}

std::string componentXml(const std::string& program) {
  const GCharPtr exec(g_shell_quote(Join(program, "Contents/MacOS/Tolvane").c_str()));
  const std::string icon = xmlText(Join(program, "Contents/Resources/Icons/tolvane.svg"));
  const std::string engine = std::string("<engine><name>") + kProductSource +
                             "</name><language>zh_CN</language><license>Proprietary</license>"
                             "<author>Tolvane</author><icon>" +
                             icon +
                             "</icon><layout>us</layout>"
                             "<longname>栖桐输入法</longname><description>栖桐输入法</description>"
                             "<rank>0</rank></engine>";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<component><name>" +
         std::string(kProgramIdentifier) + "</name><description>栖桐输入法</description><exec>" +
         xmlText(exec.get()) +
         "</exec><version>1</version><author>Tolvane</author><license>Proprietary</license>"
         "<homepage></homepage><textdomain>tolvane</textdomain><engines>" +
         engine + "</engines></component>\n";
}

// A path that IBus and the session environment take literally: no list separator, no quoting
// or expansion characters, no line break.
bool plainPath(std::string_view path) {
  return path.find_first_of(":$\\\"'`\n\r") == std::string_view::npos;
}

class GeneralSettings {
 public:
  GeneralSettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, kGeneralSchema, TRUE) : nullptr;
    if (schema == nullptr)
      return;
    g_settings_schema_unref(schema);
    settings_.reset(g_settings_new(kGeneralSchema));
  }
  bool available() const { return settings_ != nullptr; }
  std::vector<std::string> list(const char* key) const {
    std::vector<std::string> items;
    if (!settings_)
      return items;
    gchar** values = g_settings_get_strv(settings_.get(), key);
    for (gchar** value = values; value && *value; ++value)
      items.emplace_back(*value);
    g_strfreev(values);
    return items;
  }
  bool setList(const char* key, const std::vector<std::string>& items) {
    if (!settings_)
      return false;
    std::vector<const gchar*> values;
    values.reserve(items.size() + 1);
    for (const auto& item : items)
      values.push_back(item.c_str());
    values.push_back(nullptr);
    const bool written = g_settings_set_strv(settings_.get(), key, values.data()) == TRUE;
    g_settings_sync();
    return written;
  }

 private:
  GObjectPtr<GSettings> settings_;
};

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// IBus reports failed calls as warnings on standard error; the statuses already tell.
void quietIBusWarnings() {
  g_log_set_handler(
      "IBUS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
}

class IBusSources final : public InputSourceSystem {
 public:
  IBusSources() {
    ibus_init();
    quietIBusWarnings();
  }

  std::vector<InputSource> sources() override {
    const auto preload = settings_.list("preload-engines");
    std::vector<std::string> names;
    bool ours = Exists(componentPath());
    if (IBusBus* bus = connected()) {
      GList* engines = ibus_bus_list_engines(bus);
      for (GList* item = engines; item != nullptr; item = item->next) {
        auto* description = IBUS_ENGINE_DESC(item->data);
        names.emplace_back(ibus_engine_desc_get_name(description));
        g_object_unref(description);
      }
      g_list_free(engines);
      ours = ours || contains(names, kProductSource);
    } else {
      names = preload;
    }
    if (ours && !contains(names, kProductSource))
      names.emplace_back(kProductSource);
    // The user's own order of enabled sources first, as the desktop shows them.
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      const auto rank = [&](const std::string& n) {
        return std::find(preload.begin(), preload.end(), n) - preload.begin();
      };
      return rank(a) < rank(b);
    });
    std::vector<InputSource> sources;
    if (ours) {
      sources.push_back({std::string(kProgramIdentifier), std::string(kProgramIdentifier),
                         readText(environmentPath()) == environmentText(), true, false, false});
    }
    for (const auto& name : names) {
      const bool product = name == kProductSource;
      if (product && !ours)
        continue;
      sources.push_back({name, product ? std::string(kProgramIdentifier) : std::string(),
                         contains(preload, name), true, true, true});
    }
    return sources;
  }

  std::string current() override {
    IBusBus* bus = connected();
    if (bus == nullptr)
      return {};
    IBusEngineDesc* engine = ibus_bus_get_global_engine(bus);
    if (engine == nullptr)
      return {};
    std::string name = ibus_engine_desc_get_name(engine);
    g_object_unref(engine);
    return name;
  }

  int registerProgram(const std::string& program) override {
    const std::string folder = componentFolder();
    if (!plainPath(program) || !plainPath(folder) || !IsFolder(program))
      return kFailed;
    // The bundle's URL scheme is registered with its input source, as one registration.
    if (!writeText(componentPath(), componentXml(program)) ||
        !writeText(environmentPath(), environmentText()) || !RegisterUrlSchemeHandler(program)) {
      return kFailed;
    }
    // A valid cache hides a folder new to IBUS_COMPONENT_PATH, and a daemon started without
    // that variable knows the component only from the cache: it is written afresh.
    platform::RefreshInputMethodRegistry();
    IBusBus* bus = connected();
    if (bus == nullptr || listsEngine(bus))
      return 0;  // the session's IBus finds the component when it starts
    return startProgram(program) ? 0 : kFailed;
  }

  int unregisterProgram(const std::string&) override {
    const bool removed = g_remove(componentPath().c_str()) == 0 || !Exists(componentPath());
    g_rmdir(componentFolder().c_str());
    g_rmdir(Parent(componentFolder()).c_str());
    const bool refreshed = platform::RefreshInputMethodRegistry();
    const bool forgotten = UnregisterUrlSchemeHandler();
    return removed && refreshed && forgotten ? 0 : kFailed;
  }

  int enable(const std::string& identifier) override {
    if (identifier == kProgramIdentifier)
      return writeText(environmentPath(), environmentText()) ? 0 : kFailed;
    if (!settings_.available())
      return kNoFramework;
    auto preload = settings_.list("preload-engines");
    auto order = settings_.list("engines-order");
    if (!contains(order, identifier)) {
      order.push_back(identifier);
      settings_.setList("engines-order", order);
    }
    if (contains(preload, identifier))
      return 0;
    preload.push_back(identifier);
    return settings_.setList("preload-engines", preload) ? 0 : kFailed;
  }

  int disable(const std::string& identifier) override {
    if (identifier == kProgramIdentifier) {
      return g_remove(environmentPath().c_str()) == 0 || !Exists(environmentPath()) ? 0 : kFailed;
    }
    if (!settings_.available())
      return kNoFramework;
    auto preload = settings_.list("preload-engines");
    auto order = settings_.list("engines-order");
    if (std::erase(order, identifier) > 0)
      settings_.setList("engines-order", order);
    std::erase(preload, identifier);
    return settings_.setList("preload-engines", preload) ? 0 : kFailed;
  }

  int select(const std::string& identifier) override {
    IBusBus* bus = connected();
    if (bus == nullptr)
      return kNoFramework;
    struct Call {
      bool done = false;
      bool selected = false;
    } call;
    ibus_bus_set_global_engine_async(
        bus, identifier.c_str(), static_cast<gint>(kSelectTimeout.count()), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* state = static_cast<Call*>(data);
          state->selected =
              ibus_bus_set_global_engine_async_finish(IBUS_BUS(source), result, nullptr) == TRUE;
          state->done = true;
        },
        &call);
    // The reply always comes: IBus ends the call at its time-out.
    platform::RunMainLoopUntil([&] { return call.done; }, kSelectTimeout * 2);
    while (!call.done)
      g_main_context_iteration(nullptr, TRUE);
    return call.selected ? 0 : kFailed;
  }

  void tick() override {
    platform::RunMainLoopUntil([] { return false; }, std::chrono::milliseconds(100));
  }

 private:
  static bool listsEngine(IBusBus* bus) {
    GList* engines = ibus_bus_list_engines(bus);
    bool found = false;
    for (GList* item = engines; item != nullptr; item = item->next) {
      auto* description = IBUS_ENGINE_DESC(item->data);
      found = found || std::string_view(ibus_engine_desc_get_name(description)) == kProductSource;
      g_object_unref(description);
    }
    g_list_free(engines);
    return found;
  }

  // A running IBus reads component folders only when it starts, so the program is started in
  // its service mode and tells the running IBus its component itself; it then serves the engine.
  // GLib reaps it through an intermediate child, so it outlives the tool.
  static bool startProgram(const std::string& program) {
    std::string executable = Join(program, "Contents/MacOS/Tolvane");
    char* argv[] = {executable.data(), nullptr};
    return g_spawn_async(
               nullptr, argv, nullptr,
               static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
               nullptr, nullptr, nullptr, nullptr) == TRUE;
  }

  IBusBus* connected() {
    if (bus_ && ibus_bus_is_connected(bus_.get()))
      return bus_.get();
    bus_.reset(ibus_bus_new());
    return bus_ && ibus_bus_is_connected(bus_.get()) ? bus_.get() : nullptr;
  }

  GObjectPtr<IBusBus> bus_;
  GeneralSettings settings_;
};

}  // namespace

bool RepointRegistration(const std::string& oldFolder, const std::string& program) {
  const auto registered = platform::UserComponentProgram(std::string(kProgramIdentifier));
  if (!registered || !Inside(*registered, oldFolder))
    return true;
  const bool component = writeText(componentPath(), componentXml(program));
  const bool handler = !Exists(UrlHandlerEntryPath()) || RegisterUrlSchemeHandler(program);
  platform::RefreshInputMethodRegistry();
  return component && handler;
}

std::unique_ptr<InputSourceSystem> IBusInputSources() {
  return std::make_unique<IBusSources>();
}

}  // namespace tolvane::maintenance
