#pragma once

// The candidate window drawn with a built-in theme: a code line and the candidates with their
// notes, in one row or as a vertical list, on a rounded panel with a soft shadow and a highlight
// behind the selected candidate. The layout reports where each candidate sits so that the
// refresh can put click targets there. Coordinates are points, origin at the top left.
// Main thread only.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/candidates/device_rect.h"
#include "frontend/panel/candidate_content_view.h"
#include "frontend/panel/candidate_text_line.h"

namespace tolvane::frontend {

class TLBuiltinCandidateThemeView : public CandidateContentView {
 public:
  TLBuiltinCandidateThemeView();
  ~TLBuiltinCandidateThemeView() override;

  std::string themeName;  // unknown names draw the default theme
  bool vertical = false;  // a vertical list
  bool above = false;     // in a list, the window is above the caret: the code line goes on top
  bool codeOnly = false;  // the code line alone, larger
  bool backgroundOnly = false;
  double layoutBackingScale = 1;  // the view size is rounded to device pixels of this scale

  // Lays out and answers the view size. labels: the labels of the candidates, or none (they
  // are numbered). selected: the highlighted candidate; 0 draws no highlight.
  PointSize layoutCode(const std::u16string& code, const std::u16string& placeholder,
                       const std::vector<std::u16string>& candidates,
                       const std::vector<std::u16string>& notes,
                       const std::vector<std::u16string>* labels, bool showIndex,
                       const std::vector<std::string>& fonts, double size, double maximumWidth,
                       std::size_t selected);

  const std::vector<PointRect>& candidateRects() const { return candidateRects_; }
  const PointRect& selectionRect() const { return selectionRect_; }
  // A view taller than its layout keeps the layout at the top.
  PointSize contentSize() const override { return size_; }
  void draw(cairo_t* cr, double width, double height, bool translucent) const override;
  void outline(cairo_t* cr, double width, double height) const override;

  // The texts the layout placed, in drawing order (UTF-8); for checks of the layout.
  std::vector<std::string> lineTexts() const;

 private:
  struct PositionedLine {
    CandidateLine line;
    double x;
    double baseline;
  };
  struct Layout;  // the values one layout works with
  // The steps of layoutCode, in order.
  Layout styleLayout(const std::vector<std::string>& fonts, double size);
  void measureCode(Layout& layout, const std::u16string& text) const;
  void measureRow(Layout& layout, const std::u16string& text, const std::u16string& note,
                  std::optional<std::size_t> index, const std::vector<std::u16string>* labels,
                  bool showIndex) const;
  void frameLayout(Layout& layout, double maximumWidth) const;
  void placeCode(const Layout& layout);
  void placeRows(const Layout& layout);
  const CandidateFont& font(const std::vector<std::string>& fonts, double size);
  void placeRun(const CandidateRun& run, double x, double top, double width, double drop);

  std::vector<PositionedLine> lines_;
  std::vector<PointRect> candidateRects_;
  PointRect selectionRect_;
  PointSize size_;
  double layoutHeight_ = 0;
  static constexpr std::size_t kFontCacheLimit = 12;  // a layout adds at most four
  std::map<std::pair<std::vector<std::string>, double>, std::unique_ptr<CandidateFont>> fonts_;
};

}  // namespace tolvane::frontend
