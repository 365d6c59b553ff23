// A GTK 3 window with three entries, "first", "second" and the password field "secret", for
// the end-to-end tests. After every change it rewrites the state file named by its argument:
// one "name<TAB>value" line for each entry, the preedit shown and the focused entry.

#include <gtk/gtk.h>

#include <string>

namespace {

struct Window {
  std::string statePath;
  GtkWidget* entries[3] = {};
  std::string preedit;
};
const char* const kNames[3] = {"first", "second", "secret"};

void writeState(Window* window) {
  std::string state;
  std::string focus = "none";
  for (int i = 0; i < 3; ++i) {
    state +=
        std::string(kNames[i]) + "\t" + gtk_entry_get_text(GTK_ENTRY(window->entries[i])) + "\n";
    if (gtk_widget_has_focus(window->entries[i]) &&
        gtk_window_is_active(GTK_WINDOW(gtk_widget_get_toplevel(window->entries[i]))))
      focus = kNames[i];
  }
  state += "preedit\t" + window->preedit + "\nfocus\t" + focus + "\n";
  g_file_set_contents(window->statePath.c_str(), state.c_str(), -1, nullptr);
}

void onChanged(GtkWidget*, gpointer data) {
  writeState(static_cast<Window*>(data));
}
void onActive(GObject*, GParamSpec*, gpointer data) {
  writeState(static_cast<Window*>(data));
}
gboolean onFocus(GtkWidget*, GdkEvent*, gpointer data) {
  // After the focus change has settled.
  g_idle_add(
      [](gpointer w) -> gboolean {
        writeState(static_cast<Window*>(w));
        return G_SOURCE_REMOVE;
      },
      data);
  return FALSE;
}
void onPreedit(GtkEntry*, const gchar* text, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->preedit = text != nullptr ? text : "";
  writeState(window);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  // An entry focused by the keyboard keeps its caret and selects nothing, so GTK does not reset
  // the input method: the tests see what the engine itself does on a focus change.
  g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE, nullptr);
  if (argc != 2)
    return 64;
  Window window;
  window.statePath = argv[1];
  GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(top), "Tolvane entries");
  gtk_window_set_default_size(GTK_WINDOW(top), 480, 160);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_add(GTK_CONTAINER(top), box);
  for (int i = 0; i < 3; ++i) {
    window.entries[i] = gtk_entry_new();
    gtk_widget_set_name(window.entries[i], kNames[i]);
    gtk_box_pack_start(GTK_BOX(box), window.entries[i], FALSE, FALSE, 0);
    g_signal_connect(window.entries[i], "changed", G_CALLBACK(onChanged), &window);
    g_signal_connect(window.entries[i], "preedit-changed", G_CALLBACK(onPreedit), &window);
    g_signal_connect(window.entries[i], "focus-in-event", G_CALLBACK(onFocus), &window);
    g_signal_connect(window.entries[i], "focus-out-event", G_CALLBACK(onFocus), &window);
  }
  gtk_entry_set_input_purpose(GTK_ENTRY(window.entries[2]), GTK_INPUT_PURPOSE_PASSWORD);
  g_signal_connect(top, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(top, "notify::is-active", G_CALLBACK(onActive), &window);
  gtk_widget_show_all(top);
  gtk_window_present(GTK_WINDOW(top));
  gtk_widget_grab_focus(window.entries[0]);
  writeState(&window);
  gtk_main();
  return 0;
}
