// The desktop's input-method panel, as small as a test needs it: it takes the panel's name on
// the IBus daemon (replacing the panel the daemon started), writes the properties the focused
// engine publishes to a file (one line each, depth first: key, label, state and whether it is
// enabled, TAB-separated, "panel<TAB>ready" first), and activates the property named by each
// line it reads on standard input, as a click in the panel's menu does. It ends with its input.
//
// Usage: journey_input_menu_panel STATE-FILE

#include <glib/gstdio.h>
#include <ibus.h>

#include <cstdio>
#include <string>

namespace {

constexpr guint kOwnerCheckMs = 100;
constexpr guint kNameFlags =
    IBUS_BUS_NAME_FLAG_ALLOW_REPLACEMENT | IBUS_BUS_NAME_FLAG_REPLACE_EXISTING;

struct Panel {
  IBusBus* bus = nullptr;
  std::string state;
  IBusPanelService* service = nullptr;
  IBusPropList* properties = nullptr;
  GMainLoop* loop = nullptr;
};

std::string textOf(IBusText* text) {
  const gchar* value = text != nullptr ? ibus_text_get_text(text) : nullptr;
  return value != nullptr ? value : "";
}

void describe(IBusPropList* list, std::string& out) {
  if (list == nullptr)
    return;
  for (guint index = 0;; ++index) {
    IBusProperty* property = ibus_prop_list_get(list, index);
    if (property == nullptr)
      return;
    out += std::string(ibus_property_get_key(property)) + "\t" +
           textOf(ibus_property_get_label(property)) + "\t" +
           std::to_string(ibus_property_get_state(property)) + "\t" +
           (ibus_property_get_sensitive(property) ? "1" : "0") + "\n";
    describe(ibus_property_get_sub_props(property), out);
  }
}

// Written beside the file and renamed over it, so a reader never sees half a list.
void save(const Panel& panel) {
  std::string text = "panel\tready\n";
  describe(panel.properties, text);
  const std::string temporary = panel.state + ".new";
  if (g_file_set_contents(temporary.c_str(), text.data(), static_cast<gssize>(text.size()),
                          nullptr))
    g_rename(temporary.c_str(), panel.state.c_str());
}

void onRegister(IBusPanelService*, IBusPropList* list, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  if (panel->properties != nullptr)
    g_object_unref(panel->properties);
  panel->properties = static_cast<IBusPropList*>(g_object_ref_sink(list));
  save(*panel);
}

void onUpdate(IBusPanelService*, IBusProperty* property, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  if (panel->properties != nullptr)
    ibus_prop_list_update_property(panel->properties, property);
  save(*panel);
}

gboolean onRequest(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  gchar* line = nullptr;
  gsize length = 0;
  if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(panel->loop);
    return G_SOURCE_REMOVE;
  }
  std::string key(line, length);
  g_free(line);
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r'))
    key.pop_back();
  ibus_panel_service_property_activate(panel->service, key.c_str(), PROP_STATE_CHECKED);
  return G_SOURCE_CONTINUE;
}

// The daemon's own panel may start after this one and take the name: it is taken back.
gboolean keepName(gpointer data) {
  auto* panel = static_cast<Panel*>(data);
  if (!ibus_bus_is_connected(panel->bus)) {
    g_main_loop_quit(panel->loop);
    return G_SOURCE_REMOVE;
  }
  gchar* owner = ibus_bus_get_name_owner(panel->bus, IBUS_SERVICE_PANEL);
  const gchar* self = g_dbus_connection_get_unique_name(ibus_bus_get_connection(panel->bus));
  if (owner == nullptr || self == nullptr || g_strcmp0(owner, self) != 0)
    ibus_bus_request_name(panel->bus, IBUS_SERVICE_PANEL, kNameFlags);
  g_free(owner);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: journey_input_menu_panel STATE-FILE\n");
    return 64;
  }
  ibus_init();
  IBusBus* bus = ibus_bus_new();
  if (!ibus_bus_is_connected(bus)) {
    std::fprintf(stderr, "journey_input_menu_panel: no IBus daemon\n");
    return 1;
  }
  Panel panel;
  panel.bus = bus;
  panel.state = argv[1];
  panel.loop = g_main_loop_new(nullptr, FALSE);
  panel.service = ibus_panel_service_new(ibus_bus_get_connection(bus));
  g_signal_connect(panel.service, "register-properties", G_CALLBACK(onRegister), &panel);
  g_signal_connect(panel.service, "update-property", G_CALLBACK(onUpdate), &panel);
  const guint owned = ibus_bus_request_name(bus, IBUS_SERVICE_PANEL, kNameFlags);
  if (owned != IBUS_BUS_REQUEST_NAME_REPLY_PRIMARY_OWNER &&
      owned != IBUS_BUS_REQUEST_NAME_REPLY_ALREADY_OWNER) {
    std::fprintf(stderr, "journey_input_menu_panel: the panel's name is not ours (%u)\n", owned);
    return 1;
  }
  save(panel);
  g_timeout_add(kOwnerCheckMs, keepName, &panel);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), onRequest, &panel);
  g_main_loop_run(panel.loop);
  g_io_channel_unref(input);
  if (panel.properties != nullptr)
    g_object_unref(panel.properties);
  g_object_unref(panel.service);
  g_main_loop_unref(panel.loop);
  g_object_unref(bus);
  return 0;
}
