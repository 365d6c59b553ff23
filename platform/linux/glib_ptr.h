#pragma once

// Owning pointers for GLib and GObject values, so every reference is released on every path.

#include <gio/gio.h>
#include <glib.h>

#include <memory>
#include <string>

namespace tolvane::platform::linux_glib {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr)
      g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// An out-parameter for GError that lands in a GErrorPtr.
class ErrorOut {
 public:
  ~ErrorOut() { owner_.reset(error_); }
  explicit ErrorOut(GErrorPtr& owner) : owner_(owner) {}
  ErrorOut(const ErrorOut&) = delete;
  ErrorOut& operator=(const ErrorOut&) = delete;
  operator GError**() { return &error_; }

 private:
  GErrorPtr& owner_;
  GError* error_ = nullptr;
};

inline std::string ErrorText(const GErrorPtr& error) {
  return error ? std::string(error->message) : std::string("unknown error");
}

}  // namespace tolvane::platform::linux_glib
