#pragma once

// Text drawn with a resolved font sequence the way the candidate window draws it: a font map of
// its own over the font's private Fontconfig set-up (fonts/resolution/private_font_config.h),
// the primary face and its cascade as families, its variation values, its size. Whatever the
// widget draws then comes from the user's own font files, in fallback order.

#include <gtkmm.h>

#include <memory>
#include <string>

#include "fonts/resolution/font_descriptor.h"

namespace tolvane::frontend {
class CandidateFont;
}

namespace tolvane::settings_window {

class PreviewFont {
 public:
  PreviewFont();
  ~PreviewFont();
  PreviewFont(const PreviewFont&) = delete;
  PreviewFont& operator=(const PreviewFont&) = delete;

  // The whole text of `view` (and what is typed later) drawn with `font`.
  void apply(Gtk::TextView& view, const fonts::Font& font);
  // The text of `label` drawn with `font`.
  void apply(Gtk::Label& label, const fonts::Font& font);
  // The Pango description in use: families, variations and size ("" before the first apply).
  const std::string& description() const { return description_; }

 private:
  void load(Gtk::Widget& widget, const fonts::Font& font);

  std::unique_ptr<frontend::CandidateFont> font_;
  std::string description_;
  Glib::RefPtr<Gtk::TextTag> tag_;
  sigc::connection changed_;
};

}  // namespace tolvane::settings_window
