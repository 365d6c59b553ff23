/*
 * Makes an input method known to IBus for the current user. It renders the component XML and the
 * texts that set the session's IBus environment, but leaves writing those to the caller; the one
 * file it writes is the registry cache, rebuilt from the component folders. UserComponentProgram
 * goes the other way and reads the program back from an installed component. The folder from
 * UserInputMethodComponentFolder ties these together.
 */
#include "platform/input_method_registration.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <ibus.h>
#include <unistd.h>

#include <vector>

#include "platform/linux/glib_ptr.h"
#include "platform/user_folders.h"

namespace tolvane::platform {
namespace {

using linux_glib::GCharPtr;
using linux_glib::GObjectPtr;

constexpr const char* kDesktopComponents = "/usr/share/ibus/component";
constexpr const char* kSessionEnvironmentFile = "60-tolvane-ibus.conf";

std::string cacheFile() {
  // IBus's own file, found as IBus finds it.
  const GCharPtr path(g_build_filename(g_get_user_cache_dir(), "ibus", "bus", "registry", nullptr));
  return path.get();
}

// The folders the daemon scans: those of its environment, or its own default; then ours.
std::vector<std::string> componentFolders() {
  std::vector<std::string> folders;
  const char* configured = g_getenv("IBUS_COMPONENT_PATH");
  // An empty variable counts as unset, and empty parts are dropped: "/a::/b" gives /a and /b.
  if (configured != nullptr && *configured != '\0') {
    gchar** parts = g_strsplit(configured, G_SEARCHPATH_SEPARATOR_S, 0);
    for (gchar** part = parts; *part != nullptr; ++part)
      if (**part != '\0')
        folders.emplace_back(*part);
    g_strfreev(parts);
  } else {
    folders.emplace_back(kDesktopComponents);
  }
  // The session text below already puts this folder in the variable, so it is added only when
  // absent.
  const std::string ours = UserInputMethodComponentFolder();
  bool listed = false;
  for (const auto& folder : folders)
    listed = listed || folder == ours;
  if (!listed)
    folders.push_back(ours);
  return folders;
}

}  // namespace

std::string UserInputMethodComponentFolder() {
  return CurrentUserFolders().inputMethodComponents.string();
}

std::string InputMethodComponentDescription(const InputMethodComponent& c) {
  const auto xml = [](const std::string& text) {
    return std::string(GCharPtr(g_markup_escape_text(text.c_str(), -1)).get());
  };
  // Quoted for the shell first, then escaped for XML with the rest, so a space in the path
  // survives; UserComponentProgram undoes the two in reverse.
  const GCharPtr exec(g_shell_quote(c.executable.c_str()));
  const std::string engine = "<engine><name>" + xml(c.engine) + "</name><language>" +
                             xml(c.language) + "</language><license>" + xml(c.license) +
                             "</license><author>" + xml(c.author) + "</author><icon>" +
                             xml(c.icon) + "</icon><layout>" + xml(c.layout) +
                             "</layout><longname>" + xml(c.title) + "</longname><description>" +
                             xml(c.title) + "</description><rank>0</rank></engine>";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<component><name>" + xml(c.name) +
         "</name><description>" + xml(c.title) + "</description><exec>" + xml(exec.get()) +
         "</exec><version>1</version><author>" + xml(c.author) + "</author><license>" +
         xml(c.license) + "</license><homepage></homepage><textdomain>" + xml(c.textDomain) +
         "</textdomain><engines>" + engine + "</engines></component>\n";
}

std::string InputMethodSessionEnvironmentFile() {
  return (CurrentUserFolders().configHome / "environment.d" / kSessionEnvironmentFile).string();
}

// With the variable unset this gives the desktop's folder and then ours. The default must be
// spelled out, because a set variable takes the place of IBus's own.
std::string InputMethodSessionEnvironmentText() {
  return "IBUS_COMPONENT_PATH=${IBUS_COMPONENT_PATH:-" + std::string(kDesktopComponents) +
         "}:" + UserInputMethodComponentFolder() + "\nIBUS_ENABLE_SYNC_MODE=true\n";
}

std::string InputMethodSessionStartupFile() {
  return (CurrentUserFolders().home / ".xsessionrc").string();
}

// `-` without a colon keeps a value set before, even an empty one; the first and last lines mark
// the block's limits.
std::string InputMethodSessionStartupBlock() {
  return "# Tolvane input method: begin (removed when Tolvane is removed)\n"
         "export IBUS_ENABLE_SYNC_MODE=\"${IBUS_ENABLE_SYNC_MODE-true}\"\n"
         "# Tolvane input method: end\n";
}

bool RefreshInputMethodRegistry() {
  ibus_init();
  GObjectPtr<IBusRegistry> registry(ibus_registry_new());
  // A new registry has a floating reference; sinking it makes it the one `registry` releases.
  g_object_ref_sink(registry.get());
  for (const auto& folder : componentFolders()) {
    if (g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR))
      ibus_registry_load_in_dir(registry.get(), folder.c_str());
  }
  // Written beside the old cache and renamed over it: a daemon never reads half a cache.
  const std::string target = cacheFile();
  // In the same folder, so the rename stays within one file system, and with the process id, so
  // two processes do not write one file.
  const std::string written = target + ".new-" + std::to_string(getpid());
  if (ibus_registry_save_cache_file(registry.get(), written.c_str()) != TRUE) {
    // A failed save may leave part of the file behind.
    g_remove(written.c_str());
    return false;
  }
  if (g_rename(written.c_str(), target.c_str()) != 0) {
    g_remove(written.c_str());
    return false;
  }
  return true;
}

// Looks only in the user's folder and takes `name` as the file's name without ".xml".
std::optional<std::string> UserComponentProgram(const std::string& name) {
  ibus_init();
  const GCharPtr path(
      g_build_filename(UserInputMethodComponentFolder().c_str(), (name + ".xml").c_str(), nullptr));
  if (!g_file_test(path.get(), G_FILE_TEST_IS_REGULAR))
    return std::nullopt;
  IBusComponent* component = ibus_component_new_from_file(path.get());
  if (component == nullptr)
    return std::nullopt;
  g_object_ref_sink(component);
  const GObjectPtr<IBusComponent> owner(component);
  const gchar* exec = ibus_component_get_exec(component);
  gint count = 0;
  gchar** words = nullptr;
  if (exec == nullptr || !g_shell_parse_argv(exec, &count, &words, nullptr))
    return std::nullopt;
  // Copied out before g_strfreev frees the words; arguments after the program are dropped.
  std::string program = count > 0 ? words[0] : "";
  g_strfreev(words);
  if (program.empty())
    return std::nullopt;
  return program;
}

}  // namespace tolvane::platform
