#include "settings_window/view/preview_font.h"

#include <pango/pangocairo.h>

#include "frontend/panel/candidate_text_line.h"

namespace tolvane::settings_window {

PreviewFont::PreviewFont() = default;

PreviewFont::~PreviewFont() {
  changed_.disconnect();
}

void PreviewFont::load(Gtk::Widget& widget, const fonts::Font& font) {
  auto next = std::make_unique<frontend::CandidateFont>(font, font.size);
  if (next->context() != nullptr)
    gtk_widget_set_font_map(widget.gobj(), pango_context_get_font_map(next->context()));
  PangoFontDescription* description =
      pango_font_description_from_string(next->description().c_str());
  // Sizes are in pixels, as the candidate window draws them.
  pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
  char* text = pango_font_description_to_string(description);
  description_ = text;
  g_free(text);
  pango_font_description_free(description);
  font_ = std::move(next);  // the old set-up stays alive until the widget has the new one
  // The widget makes its Pango contexts again from the new font map.
  gtk_widget_reset_style(widget.gobj());
}

void PreviewFont::apply(Gtk::TextView& view, const fonts::Font& font) {
  load(view, font);
  auto buffer = view.get_buffer();
  if (!tag_) {
    tag_ = buffer->create_tag();
    // What the user types is drawn with the sequence too.
    changed_ = buffer->signal_changed().connect([this, buffer] {
      if (tag_)
        buffer->apply_tag(tag_, buffer->begin(), buffer->end());
    });
  }
  tag_->property_font_desc() = Pango::FontDescription(description_);
  buffer->apply_tag(tag_, buffer->begin(), buffer->end());
  view.queue_resize();
}

void PreviewFont::apply(Gtk::Label& label, const fonts::Font& font) {
  load(label, font);
  Pango::AttrList attributes;
  auto attribute = Pango::Attribute::create_attr_font_desc(Pango::FontDescription(description_));
  attributes.insert(attribute);
  label.set_attributes(attributes);
  label.queue_resize();
}

}  // namespace tolvane::settings_window
