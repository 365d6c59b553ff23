#pragma once

// The skin view as the candidate refresh drives it. The view that draws prepared skins comes
// with the skins' own drawing; the refresh configures it before each layout, lays it out and
// asks it where the window sits against the caret. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/candidates/device_rect.h"
#include "frontend/panel/candidate_content_view.h"
#include "skins/prepare/prepared_skin.h"

namespace tolvane::frontend {

class CandidateSkinView : public CandidateContentView {
 public:
  using SelectionHandler = std::function<void(std::size_t index, std::uint64_t revision)>;
  using PageHandler = std::function<void(bool backward, std::uint64_t revision)>;

  // The transparent margins of the skin's picture and the window's offsets from the caret,
  // in points, for the last layout.
  struct CaretPadding {
    double top = 0;
    double bottom = 0;
    PointLocation below;
    PointLocation above;
  };

  // False when the view refuses the skin.
  virtual bool installPreparedSkin(const skin::PreparedSkinPointer& skin) = 0;

  virtual void setSelectionHandler(SelectionHandler handler) = 0;
  virtual void setPageHandler(PageHandler handler) = 0;
  virtual void setPlaceholder(const std::u16string& placeholder) = 0;
  virtual void setHighlightedCandidateIndex(std::size_t index) = 0;
  virtual void setFontSequence(const std::vector<std::string>& fonts) = 0;
  virtual void setCandidateAnnotations(const std::vector<std::u16string>& notes) = 0;
  virtual void setNativeLabels(bool native) = 0;
  virtual void setCandidateLabels(const std::optional<std::vector<std::u16string>>& labels) = 0;
  virtual void setSuppressLabels(bool suppress) = 0;
  virtual void setPageIndex(std::size_t page) = 0;
  virtual void setHasNextPage(bool hasNext) = 0;
  // Empty: decided from the code text.
  virtual void setIncludesCodePane(std::optional<bool> includes) = 0;
  virtual void setCodeOnly(bool codeOnly) = 0;
  // 0 or less: no limit.
  virtual void setMaximumWidth(double width) = 0;
  virtual void setLayoutBackingScale(double scale) = 0;

  // Lays the content out and answers its size in points.
  virtual PointSize layoutRaw(const std::u16string& raw,
                              const std::vector<std::u16string>& candidates, std::uint64_t revision,
                              bool vertical, double fontSize) = 0;
  virtual CaretPadding caretPaddingAtScale(double scale) const = 0;
  // The candidate's rectangle in content coordinates; empty when it is not laid out.
  virtual PointRect candidateRectAtIndex(std::size_t index) const = 0;
};

using CandidateSkinViewFactory = std::function<std::unique_ptr<CandidateSkinView>()>;

}  // namespace tolvane::frontend
