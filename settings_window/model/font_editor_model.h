#pragma once

// The font editor without its widgets: the edited font sequence (primary font first, then the
// fallbacks in the order they fill missing characters), the list of every font that can be
// chosen, the search over it, the selections of both lists, which buttons are usable, the edits,
// and the variable-font axis sheet of one entry. It edits a copy of the settings draft; the
// window takes `sequence()` back only when the editor ends with "加入草稿". Main thread only.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/font_names/stored_font_name.h"
#include "fonts/resolution/font_descriptor.h"
#include "settings_window/model/settings_draft.h"

namespace tolvane::settings_window {

// The preview's two lines until the user edits them.
inline constexpr char kFontEditorSample[] =
    "栖桐输入法 · 你好世界\nABC abc 0123456789 ，。！？〔拆分与注释〕";
inline constexpr char kFontEditorHint[] = "此窗口只更新草稿；点击主设置窗口“保存设置”后才应用。";
inline constexpr char kDuplicateFontMessage[] = "字体已在顺序中，请使用上移或下移。";
inline constexpr char kMissingFontMark[] = "（缺失）";
// The axis sheet's preview is drawn at most this large.
inline constexpr double kAxisPreviewLargestSize = 28;

// What the editor asks of the fonts; the real ones by default, small fakes in tests.
struct FontEditorFonts {
  // The families installed on the system, in any order.
  std::function<std::vector<std::string>()> systemFamilies;
  // The selectable fonts of the user's font library, sorted (TLImportedFontNames).
  std::function<std::vector<std::string>()> libraryNames;
  // Whether a stored name resolves to a font (14 points).
  std::function<bool(const std::string&)> loads;
  std::function<std::vector<fonts::FontAxis>(const std::string&)> variationAxes;
  std::function<std::string(const std::string&)> displayName;
};

// The size the preview draws at: an unsaved size is clamped to 3 to 200, and one that is not a
// number (text typed into the size field) gives the default size.
double FontEditorPreviewSize(const Settings& fontSize);

// Which controls are usable, after `update` of the editor.
struct FontEditorControls {
  bool add = false;
  bool replace = false;
  bool up = false;
  bool down = false;
  bool remove = false;
  bool axes = false;
  bool done = false;
};

// One axis field of the axis sheet: the text the user sees, and whether it reads as a value.
struct AxisField {
  fonts::FontAxis axis;
  std::string text;  // "%.15g" of the value at first
  bool good = true;
};

class FontEditorModel {
 public:
  // `sequence` is the draft's "fontSequence"; an invalid one starts from the default sequence.
  FontEditorModel(const Settings& sequence, double size, FontEditorFonts fonts);

  const std::vector<std::string>& sequence() const { return sequence_; }
  double size() const { return size_; }
  const std::vector<std::string>& available() const { return available_; }
  const std::vector<std::string>& filtered() const { return filtered_; }

  // Recomputes the source rows for `search` (display names containing it, case ignored) and
  // clears the source selection.
  void filter(std::string_view search);
  const std::string& search() const { return search_; }
  void selectSources(std::vector<std::size_t> rows);
  const std::vector<std::size_t>& selectedSources() const { return selectedSources_; }
  void selectOrder(std::optional<std::size_t> row);
  std::optional<std::size_t> selectedOrder() const { return selectedOrder_; }

  // The name add and replace use: none with several source rows selected, the trimmed search
  // text with none selected (a font not installed can still be typed in), else the selected one.
  std::optional<std::string> chosenName() const;
  FontEditorControls controls() const;
  const std::string& message() const { return message_; }

  // Row texts: a source row's display name; an order row's "%ld. %@%@" with the missing mark.
  std::string sourceTitle(std::size_t row) const;
  std::string orderTitle(std::size_t row) const;
  bool orderRowMissing(std::size_t row) const;

  void add();
  void replace();
  void up();
  void down();
  void remove();
  void defaults();
  // Rebuilds the list after a library change: system families stay, the library's names are
  // taken again; the source rows still listed stay selected. The sequence never changes.
  void refreshLibrary();

  // The axis sheet of the selected order row; false (nothing opened) without a selected row,
  // while a sheet is open, or when the entry's font has no axes.
  bool openAxisSheet();
  bool axisSheetOpen() const { return axisEntry_.has_value(); }
  const std::vector<AxisField>& axisFields() const { return axisFields_; }
  // A field's text changed (typed, or a slider moved and wrote "%.15g").
  void setAxisText(std::size_t field, std::string text);
  void setAxisValue(std::size_t field, double value);
  // Every field read as a finite number within its axis, over the entry's stored axes; nothing
  // when any field is bad.
  std::optional<catalog::FontAxisValues> axisValues() const;
  std::string axisMessage() const;
  // The sequence the axis preview draws: the edited one with the entry's new values.
  std::vector<std::string> axisPreviewSequence() const;
  double axisPreviewSize() const;
  enum class AxisSheetEnd { add, cancel, restoreDefault };
  void endAxisSheet(AxisSheetEnd end);

 private:
  void buildAvailable(std::vector<std::string> systemNames);
  std::optional<std::size_t> indexOf(const std::string& name) const;
  bool acceptable(const std::optional<std::string>& name) const;
  void readAxisFields();

  FontEditorFonts fonts_;
  std::vector<std::string> sequence_;
  double size_;
  std::vector<std::string> available_;
  std::vector<std::string> filtered_;
  std::string search_;
  std::vector<std::size_t> selectedSources_;
  std::optional<std::size_t> selectedOrder_;
  std::string message_ = kFontEditorHint;

  std::optional<std::string> axisEntry_;
  std::size_t axisRow_ = 0;
  std::vector<AxisField> axisFields_;
};

// A decimal number as the axis fields read it: "." as the decimal point, white space around it
// ignored, nothing else; nothing when it is not all number or not finite.
std::optional<double> ReadAxisNumber(std::string_view text);
// "%.15g", and "%.6g" for the range labels.
std::string AxisValueText(double value);
std::string AxisLabel(const fonts::FontAxis& axis);

}  // namespace tolvane::settings_window
