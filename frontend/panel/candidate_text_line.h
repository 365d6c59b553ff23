#pragma once

// Text lines of the candidate window over Pango: a run of text in one font and colour, the
// faded index label after a candidate, a line truncated with "…" to a width, and the line
// metrics of a face. Fonts come from a stored font sequence through a private Fontconfig set-up
// made for that font alone. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fonts/resolution/font_descriptor.h"
#include "frontend/panel/candidate_theme.h"

using PangoLayout = struct _PangoLayout;
using PangoContext = struct _PangoContext;
using cairo_t = struct _cairo;

namespace tolvane::frontend {

// A resolved font made drawable: a Pango context over its own Fontconfig set-up.
class CandidateFont {
 public:
  // `font` at `size` points.
  CandidateFont(const fonts::Font& font, double size);
  ~CandidateFont();
  CandidateFont(const CandidateFont&) = delete;
  CandidateFont& operator=(const CandidateFont&) = delete;

  double size() const { return size_; }
  PangoContext* context() const { return context_; }
  // The Pango font description text: families, variations and the absolute size.
  const std::string& description() const { return description_; }

 private:
  struct Config;  // the private Fontconfig set-up and its font map, shared per font
  std::shared_ptr<Config> config_;
  PangoContext* context_ = nullptr;
  std::string description_;
  double size_;
};

// Line height and the distance from the top of a line down to its baseline, in points.
struct TLCandidateLineMetrics {
  double height = 0;
  double baseline = 0;
};

// From the face's own metrics, replaced by its OS/2 typographic (or Windows) values when the
// table is present; see the metrics rule in the header comment of the implementation.
TLCandidateLineMetrics TLMeasureCandidateFace(const CandidateFont& font);

// An attributed run: text, font and colour; the part from `fadeStart` on is drawn at `fade`
// times the colour's alpha. `letterSpacing` points are added after every character (a skin's
// kerning).
struct CandidateRun {
  std::u16string text;
  const CandidateFont* font = nullptr;
  RgbaColour colour;
  std::size_t fadeStart = std::u16string::npos;
  double fade = 0.5;
  double letterSpacing = 0;
  bool empty() const { return text.empty(); }
};

CandidateRun Run(std::u16string_view text, const CandidateFont& font, RgbaColour colour);

// From `start` (UTF-16 units) to the end the run is drawn at half its colour's alpha; nothing
// when start is not inside the text.
void TLFadeCandidateIndex(CandidateRun& run, std::size_t start, RgbaColour colour);

// A laid-out line; the caller owns it.
class CandidateLine {
 public:
  explicit CandidateLine(PangoLayout* layout);  // takes the reference
  ~CandidateLine();
  CandidateLine(CandidateLine&& other) noexcept;
  CandidateLine& operator=(CandidateLine&& other) noexcept;
  CandidateLine(const CandidateLine&) = delete;
  CandidateLine& operator=(const CandidateLine&) = delete;

  double width() const;      // typographic width, points
  double baseline() const;   // the layout's own baseline from its top
  std::string text() const;  // the line's text, UTF-8
  bool ellipsized() const;   // truncated with "…"
  // Draws with the baseline at (x, baselineY) in the current cairo coordinates.
  void draw(cairo_t* cr, double x, double baselineY) const;

 private:
  PangoLayout* layout_ = nullptr;
};

// The line of the run; when it is wider than maximumWidth + 0.001, truncated at the end with
// "…". None when not even the token fits.
std::optional<CandidateLine> TLCreateVisibleCandidateLine(const CandidateRun& run,
                                                          double maximumWidth);

// (typographic width, metrics height × run size / main size); (0, 0) for an empty run.
struct RunMeasure {
  double width = 0;
  double height = 0;
};
RunMeasure MeasureRun(const CandidateRun& run, const TLCandidateLineMetrics& mainMetrics,
                      double mainSize);

}  // namespace tolvane::frontend
