// A stand-in for the input-method program in service mode: like the program it tells IBus its
// component and serves the product's engine (doing nothing with keys) until IBus goes away.

#include <ibus.h>

int main() {
  ibus_init();
  IBusBus* bus = ibus_bus_new();
  if (!ibus_bus_is_connected(bus))
    return 2;
  g_signal_connect(bus, "disconnected", G_CALLBACK(ibus_quit), nullptr);
  IBusFactory* factory = ibus_factory_new(ibus_bus_get_connection(bus));
  ibus_factory_add_engine(factory, "org.tolvane.inputmethod.Tolvane.Hans", IBUS_TYPE_ENGINE);
  IBusComponent* component =
      ibus_component_new("org.tolvane.inputmethod.Tolvane", "Tolvane", "1", "", "", "", "", "");
  ibus_component_add_engine(
      component, ibus_engine_desc_new("org.tolvane.inputmethod.Tolvane.Hans", "Tolvane", "Tolvane",
                                      "zh_CN", "", "", "", "us"));
  if (!ibus_bus_register_component(bus, component))
    return 3;
  ibus_bus_request_name(bus, "org.tolvane.inputmethod.Tolvane", 0);
  ibus_main();
  return 0;
}
