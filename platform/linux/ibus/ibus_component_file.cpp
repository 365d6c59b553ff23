/*
 * Builds the component that describes the program to IBus and keeps the user's copy of it on disk
 * usable. RepairUserComponent decides whether that copy must be written, writeDescription writes
 * it from ProgramComponent, and the registry cache is refreshed afterwards. Failures are logged
 * and do not stop the caller.
 */
#include "platform/linux/ibus/ibus_component_file.h"

#include <glib.h>

#include <string>

#include "platform/input_method_registration.h"
#include "platform/linux/glib_ptr.h"
#include "platform/system_log.h"

namespace tolvane::platform::linux_ibus {
namespace {

using linux_glib::GCharPtr;
using linux_glib::GObjectPtr;

// The executable test also holds for a directory that may be searched, hence the second test.
bool isProgram(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE) &&
         !g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

bool writeDescription(const InputMethodServerConfiguration& configuration) {
  const std::string folder = UserInputMethodComponentFolder();
  // Succeeds when the folder is already there; a folder made here is open to the user alone.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return false;
  GObjectPtr<IBusComponent> component(ProgramComponent(configuration, configuration.busName));
  // Turns the floating reference into the one `component` holds, without raising the count.
  g_object_ref_sink(component.get());
  GString* text = g_string_new("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
  ibus_component_output(component.get(), text, 0);
  const GCharPtr path(
      g_build_filename(folder.c_str(), (configuration.busName + ".xml").c_str(), nullptr));
  // Atomic: written beside the old description and renamed over it.
  const bool written = g_file_set_contents(path.get(), text->str, text->len, nullptr) == TRUE;
  g_string_free(text, TRUE);
  return written;
}

}  // namespace

IBusComponent* ProgramComponent(const InputMethodServerConfiguration& configuration,
                                const std::string& name) {
  // The daemon parses this as a command line, so a path such as /opt/My App/run must be quoted or
  // it would split at the space.
  const GCharPtr exec(g_shell_quote(configuration.executable.c_str()));
  IBusComponent* component =
      ibus_component_new(name.c_str(), configuration.displayName.c_str(),
                         configuration.version.c_str(), "", "", "", exec.get(), "");
  // The component takes over the floating engine description.
  ibus_component_add_engine(
      component,
      ibus_engine_desc_new(configuration.engineName.c_str(), configuration.displayName.c_str(),
                           configuration.displayName.c_str(), configuration.language.c_str(), "",
                           "", configuration.icon.c_str(), "default"));
  return component;
}

void RepairUserComponent(const InputMethodServerConfiguration& configuration) {
  // Without a runnable program of its own, it leaves both the description and the cache as they
  // are.
  if (!isProgram(configuration.executable))
    return;
  const std::optional<std::string> program = UserComponentProgram(configuration.busName);
  // The write is tried only when no usable program is named, so the message means a failed write,
  // not a skipped one.
  if ((!program || !isProgram(*program)) && !writeDescription(configuration))
    LogToSystem("Tolvane: cannot write the input-method component description");
  // Runs even when nothing was written or the write failed, since the cache may be out of date by
  // itself.
  if (!RefreshInputMethodRegistry())
    LogToSystem("Tolvane: cannot write the input-method registry cache");
}

}  // namespace tolvane::platform::linux_ibus
