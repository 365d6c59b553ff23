/*
 * Turns a stored font and a run of text into measured, drawable Pango lines. A CandidateFont
 * supplies the Pango context and description text; LayoutOf combines them with a run's text,
 * colours and spacing into a layout, which a CandidateLine then owns. Measuring and truncating
 * both go through LayoutOf, so they agree on widths. Face metrics are read separately through
 * HarfBuzz, and MeasureRun scales them to the run's size. Runs point at their font without owning
 * it, so the font has to stay alive while they are used.
 */
#include "frontend/panel/candidate_text_line.h"

// Line metrics: by default height = ascender − descender + line gap and baseline = ascender +
// line gap. A face with an OS/2 table longer than 77 bytes and a units-per-em gives, scaled by
// size / units-per-em, its typographic ascent, descent and gap when it asks for typographic
// metrics (fsSelection bit 7), else its Windows ascent and descent with the remaining default
// height as gap; these replace the defaults when the ascent is positive, the descent not
// negative and their sum with the gap positive.

#include <hb-ot.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "fonts/resolution/private_font_config.h"
#include "platform/text/utf8.h"

namespace tolvane::frontend {

// The destructor body releases the font map before the member fontConfig is destroyed, so the map
// goes first. Without a private configuration the map keeps Pango's default one.
struct CandidateFont::Config {
  explicit Config(const fonts::Font& font) : fontConfig(font) {
    map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (map != nullptr && fontConfig.get() != nullptr && PANGO_IS_FC_FONT_MAP(map)) {
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), fontConfig.get());
    }
  }
  ~Config() {
    if (map != nullptr) {
      g_object_unref(map);
    }
  }
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  fonts::PrivateFontConfig fontConfig;
  PangoFontMap* map = nullptr;
};

namespace {

using FontKey = std::vector<std::pair<std::string, int>>;

// The main face comes first and the cascade follows in order, so the same files in another order
// give another key. Size and variations are left out, which lets fonts that differ in those alone
// share one Config.
FontKey KeyOf(const fonts::Font& font) {
  FontKey key{{font.descriptor.file.string(), font.descriptor.face}};
  for (const auto& face : font.cascade) {
    key.emplace_back(face.file.string(), face.face);
  }
  return key;
}

}  // namespace

CandidateFont::CandidateFont(const fonts::Font& font, double size) : size_(size) {
  // A Fontconfig set-up scans its files once; fonts of one sequence at other sizes share it.
  static std::mutex mutex;
  static std::map<FontKey, std::shared_ptr<Config>> configs;
  {
    std::lock_guard lock(mutex);
    const FontKey key = KeyOf(font);
    auto it = configs.find(key);
    if (it == configs.end()) {
      // The seventeenth distinct sequence empties the whole cache instead of evicting one entry.
      // Fonts already made keep their Config through their shared pointer.
      if (configs.size() >= 16) {
        configs.clear();
      }
      it = configs.emplace(key, std::make_shared<Config>(font)).first;
    }
    config_ = it->second;
  }
  if (config_->map != nullptr) {
    context_ = pango_font_map_create_context(config_->map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics, together with the unrounded glyph positions set below, leave advances
    // fractional, so widths are not snapped to whole pixels.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
  }
  description_ = config_->fontConfig.families();
  if (description_.empty()) {
    description_ = "Sans";
  }
  description_ += ",";  // keeps a family name ending in a style word from being parsed as style
  // The set-up is shared by the faces' files alone; the values are this font's own.
  if (const std::string variations = fonts::FontVariationSettings(font.descriptor.variations);
      !variations.empty()) {
    description_ += " @" + variations;
  }
}

CandidateFont::~CandidateFont() {
  if (context_ != nullptr) {
    g_object_unref(context_);
  }
}

namespace {

// An absolute size is not scaled by the screen's resolution: 16 becomes 16 × 1024 Pango units. The
// floor of 0.1 keeps a zero or negative size from reaching Pango. The caller frees the result.
PangoFontDescription* DescriptionOf(const CandidateFont& font, double size) {
  PangoFontDescription* description =
      pango_font_description_from_string(font.description().c_str());
  pango_font_description_set_absolute_size(description, std::max(size, 0.1) * PANGO_SCALE);
  return description;
}

// Reads two bytes, so offset + 1 must lie inside the table. The bytes FF 38 give 65336 unsigned
// and −200 signed.
std::int32_t BigEndian16(const char* data, unsigned offset, bool isSigned) {
  const auto value = static_cast<std::uint16_t>((static_cast<unsigned char>(data[offset]) << 8) |
                                                static_cast<unsigned char>(data[offset + 1]));
  return isSigned ? static_cast<std::int16_t>(value) : value;
}

// Used for colour components as well as alpha: 0.5 gives 32768, and values outside 0…1 are clamped
// first.
guint16 Alpha16(double alpha) {
  return static_cast<guint16>(std::lround(std::clamp(alpha, 0.0, 1.0) * 65535));
}

// Converts a UTF-16 position into the byte position Pango attributes use: one unit into "你1" is
// byte 3. Positions past the end give the full byte length.
std::size_t Utf8Offset(std::u16string_view text, std::size_t units) {
  return platform::Utf8String(text.substr(0, std::min(units, text.size()))).size();
}

}  // namespace

TLCandidateLineMetrics TLMeasureCandidateFace(const CandidateFont& font) {
  TLCandidateLineMetrics metrics;
  // Without a usable face the metrics are estimated from the size alone: 16 points give height 20
  // and baseline 16.
  if (font.context() == nullptr) {
    metrics.height = font.size() * 1.25;
    metrics.baseline = font.size();
    return metrics;
  }
  PangoFontDescription* description = DescriptionOf(font, font.size());
  PangoFont* loaded = pango_context_load_font(font.context(), description);
  pango_font_description_free(description);
  if (loaded == nullptr) {
    metrics.height = font.size() * 1.25;
    metrics.baseline = font.size();
    return metrics;
  }
  hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(loaded));
  const unsigned upem = hb_face_get_upem(face);
  const double k = upem == 0 ? 0 : font.size() / upem;
  // A fresh HarfBuzz font is scaled to units-per-em, so its extents arrive in font units and k
  // turns them into points. The font Pango loaded carries its own scale and would be scaled twice.
  hb_font_t* unscaled = hb_font_create(face);
  hb_font_extents_t extents{};
  hb_font_get_h_extents(unscaled, &extents);
  hb_font_destroy(unscaled);
  metrics.height = (extents.ascender - extents.descender + extents.line_gap) * k;
  metrics.baseline = (extents.ascender + extents.line_gap) * k;

  hb_blob_t* table = hb_face_reference_table(face, HB_TAG('O', 'S', '/', '2'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(table, &length);
  // The last field read is the 16-bit value at 76, which ends at byte 77; a shorter table keeps
  // the defaults.
  if (data != nullptr && length > 77 && upem != 0) {
    double ascent = 0;
    double descent = 0;
    double gap = 0;
    if ((BigEndian16(data, 62, false) & 0x80) != 0) {
      ascent = BigEndian16(data, 68, true) * k;
      // The typographic descent is stored negative below the baseline, hence the sign change. With
      // 1000 units per em at size 20, k is 0.02; 880, −120 and 200 give 17.6, 2.4 and 4, so height
      // 24 and baseline 21.6.
      descent = -BigEndian16(data, 70, true) * k;
      gap = BigEndian16(data, 72, true) * k;
    } else {
      ascent = BigEndian16(data, 74, false) * k;
      descent = BigEndian16(data, 76, false) * k;
      // Clamped so that a default height smaller than ascent plus descent does not shrink the
      // line. A default height of 28 with 20 and 4 leaves a gap of 4.
      gap = std::max(metrics.height - ascent - descent, 0.0);
    }
    if (ascent > 0 && descent >= 0 && ascent + descent + gap > 0) {
      metrics.height = ascent + descent + gap;
      metrics.baseline = ascent + gap;
    }
  }
  hb_blob_destroy(table);
  // The HarfBuzz face is borrowed from the loaded font, so the font is released after the last use
  // of the face.
  g_object_unref(loaded);
  return metrics;
}

CandidateRun Run(std::u16string_view text, const CandidateFont& font, RgbaColour colour) {
  return CandidateRun{std::u16string(text), &font, colour};
}

// The colour replaces that of the whole run, the part before start included; the strength of the
// fade stays in the run's own field.
void TLFadeCandidateIndex(CandidateRun& run, std::size_t start, RgbaColour colour) {
  if (start < run.text.size()) {
    run.fadeStart = start;
    run.colour = colour;
  }
}

CandidateLine::CandidateLine(PangoLayout* layout) : layout_(layout) {}

CandidateLine::~CandidateLine() {
  if (layout_ != nullptr) {
    g_object_unref(layout_);
  }
}

CandidateLine::CandidateLine(CandidateLine&& other) noexcept
    : layout_(std::exchange(other.layout_, nullptr)) {}

CandidateLine& CandidateLine::operator=(CandidateLine&& other) noexcept {
  // Without this check a self-assignment would release the layout and then keep the dead pointer.
  // The moved-from line is left null, fit for destruction or a new assignment but not for
  // measuring or drawing.
  if (this != &other) {
    if (layout_ != nullptr) {
      g_object_unref(layout_);
    }
    layout_ = std::exchange(other.layout_, nullptr);
  }
  return *this;
}

double CandidateLine::width() const {
  PangoRectangle logical{};
  pango_layout_get_extents(layout_, nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

double CandidateLine::baseline() const {
  return static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
}

std::string CandidateLine::text() const {
  return pango_layout_get_text(layout_);
}

bool CandidateLine::ellipsized() const {
  return pango_layout_is_ellipsized(layout_) != FALSE;
}

void CandidateLine::draw(cairo_t* cr, double x, double baselineY) const {
  // Pango draws from the layout's top-left corner, so the baseline is subtracted: baselineY 30
  // with a baseline of 18 starts at y 12.
  cairo_move_to(cr, x, baselineY - baseline());
  pango_cairo_show_layout(cr, layout_);
}

namespace {

// The run's font and its context must not be null, which both callers check. The caller takes the
// returned reference.
PangoLayout* LayoutOf(const CandidateRun& run) {
  PangoLayout* layout = pango_layout_new(run.font->context());
  const std::string text = platform::Utf8String(run.text);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  // Line breaks in the text are kept as part of one paragraph and do not start new lines.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoFontDescription* description = DescriptionOf(*run.font, run.font->size());
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);

  PangoAttrList* attributes = pango_attr_list_new();
  auto colour = [&](std::size_t from, std::size_t to, double alpha) {
    PangoAttribute* rgb = pango_attr_foreground_new(
        Alpha16(run.colour.red), Alpha16(run.colour.green), Alpha16(run.colour.blue));
    PangoAttribute* transparency = pango_attr_foreground_alpha_new(Alpha16(alpha));
    for (PangoAttribute* attribute : {rgb, transparency}) {
      attribute->start_index = static_cast<guint>(from);
      attribute->end_index = static_cast<guint>(to);
      // The list takes ownership of the attribute, so it is not freed here.
      pango_attr_list_insert(attributes, attribute);
    }
  };
  // For "你1" with fadeStart 1, bytes 0 to 3 get the plain alpha and bytes 3 to 4 the faded one.
  // The default npos makes one range over the whole text.
  const std::size_t fade =
      run.fadeStart < run.text.size() ? Utf8Offset(run.text, run.fadeStart) : text.size();
  colour(0, fade, run.colour.alpha);
  if (fade < text.size()) {
    colour(fade, text.size(), run.colour.alpha * run.fade);
  }
  if (run.letterSpacing > 0) {
    pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(
                                           std::lround(run.letterSpacing * PANGO_SCALE))));
  }
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

}  // namespace

std::optional<CandidateLine> TLCreateVisibleCandidateLine(const CandidateRun& run,
                                                          double maximumWidth) {
  if (run.font == nullptr || run.font->context() == nullptr) {
    return std::nullopt;
  }
  CandidateLine line(LayoutOf(run));
  if (line.width() <= maximumWidth + 0.001) {
    return line;
  }
  PangoLayout* layout = LayoutOf(run);
  // Pango reads a width of −1 as no limit, so a negative maximum is raised to 0. Rounding down
  // keeps the line from exceeding the limit by a fraction of a unit.
  pango_layout_set_width(layout,
                         static_cast<int>(std::floor(std::max(maximumWidth, 0.0) * PANGO_SCALE)));
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  CandidateLine truncated(layout);
  // Pango still returns a layout when the ellipsis itself is too wide, so the result is measured
  // again.
  if (truncated.width() > maximumWidth + 0.001) {
    return std::nullopt;
  }
  return truncated;
}

RunMeasure MeasureRun(const CandidateRun& run, const TLCandidateLineMetrics& mainMetrics,
                      double mainSize) {
  if (run.empty() || run.font == nullptr || run.font->context() == nullptr) {
    return {};
  }
  const CandidateLine line(LayoutOf(run));
  // The height follows the main face even when the run uses another font, which keeps rows even:
  // main height 24 at size 20 gives a 15-point run 18. mainSize is a divisor and must not be zero.
  return {line.width(), mainMetrics.height * run.font->size() / mainSize};
}

}  // namespace tolvane::frontend
