/*
 * Reads, sets and resets the default application for a content type and opens URIs and folders
 * with it, all through GIO's application records. OpenFolder turns its path into a URI and goes
 * the same way as any other URI.
 */
#include "platform/default_applications.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/linux/glib_ptr.h"
#include "platform/linux/launch_environment.h"

namespace tolvane::platform {

using linux_glib::GErrorPtr;
using linux_glib::GObjectPtr;

std::string DefaultApplicationOf(const char* type) {
  const GObjectPtr<GAppInfo> current(g_app_info_get_default_for_type(type, FALSE));
  // The id belongs to the application record and may be null, so it is copied into the result
  // while the record is still held.
  const char* id = current ? g_app_info_get_id(current.get()) : nullptr;
  return id != nullptr ? id : "";
}

bool SetDefaultApplication(const char* type, const char* id) {
  const GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new(id));
  return entry &&
         g_app_info_set_as_default_for_type(G_APP_INFO(entry.get()), type, nullptr) == TRUE;
}

void ResetDefaultApplications(const char* type) {
  g_app_info_reset_type_associations(type);
}

bool OpenWithDefaultApplication(const std::string& uri) {
  GErrorPtr error;
  const GObjectPtr<GAppLaunchContext> context = linux_glib::NewLaunchContext();
  return g_app_info_launch_default_for_uri(uri.c_str(), context.get(),
                                           linux_glib::ErrorOut(error)) == TRUE;
}

bool OpenFolder(const std::filesystem::path& folder) {
  const GObjectPtr<GFile> file(g_file_new_for_path(folder.c_str()));
  const linux_glib::GCharPtr uri(g_file_get_uri(file.get()));
  return OpenWithDefaultApplication(uri.get());
}

}  // namespace tolvane::platform
