/*
 * Holds the edited font order, the filtered list of fonts to pick from and the text fields of one
 * entry's axis sheet. Selections are row numbers into these lists, so an edit that changes a list
 * also sets its selection anew. Edits check their own preconditions and do nothing when these
 * fail, whatever controls() last reported. The axis sheet remembers its entry by name and row, and
 * changes the order only when it ends.
 */
#include "settings_window/model/font_editor_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "catalog/data_directory/data_directory_preparation.h"
#include "platform/locale_text.h"

namespace tolvane::settings_window {
namespace {

constexpr double kSmallestFontSize = 3;
constexpr double kLargestFontSize = 200;

// Localised, case-insensitive order of names for people.
bool PeopleOrder(const std::string& a, const std::string& b) {
  // Names that compare equal after folding fall back to byte order, so "Arial" comes before
  // "arial". Only identical names tie, which puts duplicates side by side for std::unique.
  const int order = platform::LocaleCompare(platform::CaseFolded(a), platform::CaseFolded(b));
  return order != 0 ? order < 0 : a < b;
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(kSpace);
  // Text of white space only must stop here, since substr throws when it starts at npos.
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The system's own copy of the default font is offered only as the default font itself.
bool IsDefaultFontFamily(std::string name) {
  // `name` is a copy, so spaces can be dropped for the comparison without changing the list.
  std::erase(name, ' ');
  return name == catalog::kDefaultFontResolvedName || name == "霞鹜文楷GB屏幕阅读版";
}

}  // namespace

double FontEditorPreviewSize(const Settings& fontSize) {
  if (fontSize.is_number()) {
    const double size = fontSize.get<double>();
    // Infinity and NaN fall through to the default size instead of being clamped. Finite sizes are
    // clamped: 1 gives 3 and 500 gives 200.
    if (std::isfinite(size))
      return std::clamp(size, kSmallestFontSize, kLargestFontSize);
  }
  return catalog::TLDefaultAppearanceFontSize();
}

std::optional<double> ReadAxisNumber(std::string_view text) {
  text = Trimmed(text);
  double value = 0;
  // from_chars ignores the locale and stops at the first character it can't use. "1,5" ends at the
  // comma and is refused because the end isn't reached. "inf" and "nan" do parse, hence the
  // isfinite test.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string AxisValueText(double value) {
  char text[64];
  // Fifteen digits keep 0.1 as "0.1"; seventeen would show the binary rounding error.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string AxisLabel(const fonts::FontAxis& axis) {
  char range[96];
  std::snprintf(range, sizeof range, "（%.6g–%.6g）", axis.minimum, axis.maximum);
  // An axis without a name is labelled with its numeric identifier.
  return (axis.name.empty() ? std::to_string(axis.identifier) : axis.name) + range;
}

FontEditorModel::FontEditorModel(const Settings& sequence, double size, FontEditorFonts fonts)
    : fonts_(std::move(fonts)), size_(size) {
  if (catalog::TLValidFontSequence(sequence))
    sequence_ = sequence.get<std::vector<std::string>>();
  else
    sequence_ = {std::string(catalog::kDefaultFontName)};
  // The list must exist before filter() reads it. `fonts` has been moved from by now, so only
  // fonts_ may be used.
  buildAvailable(fonts_.systemFamilies());
  filter("");
  selectOrder(0);
}

void FontEditorModel::buildAvailable(std::vector<std::string> systemNames) {
  std::erase_if(systemNames, IsDefaultFontFamily);
  // Sorting comes before std::unique, which removes only neighbours. The default font goes in
  // front afterwards, and library names follow in the order they arrive, not merged into the
  // system families.
  std::sort(systemNames.begin(), systemNames.end(), PeopleOrder);
  systemNames.erase(std::unique(systemNames.begin(), systemNames.end()), systemNames.end());
  available_ = {std::string(catalog::kDefaultFontName)};
  available_.insert(available_.end(), systemNames.begin(), systemNames.end());
  for (std::string& name : fonts_.libraryNames())
    available_.push_back(std::move(name));
}

void FontEditorModel::filter(std::string_view search) {
  // The copy is complete before search_ is overwritten, so refreshLibrary can pass search_ itself.
  search_ = std::string(search);
  filtered_.clear();
  const std::string wanted = platform::CaseFolded(search_);
  for (const std::string& name : available_) {
    // The search looks at display names, but the rows hold stored names, which are what the
    // sequence needs.
    if (wanted.empty() ||
        platform::CaseFolded(fonts_.displayName(name)).find(wanted) != std::string::npos)
      filtered_.push_back(name);
  }
  selectedSources_.clear();
  message_ = kFontEditorHint;
}

void FontEditorModel::selectSources(std::vector<std::size_t> rows) {
  // Rows past the end are dropped here, which lets chosenName and refreshLibrary index filtered_
  // without a check.
  std::erase_if(rows, [&](std::size_t row) { return row >= filtered_.size(); });
  selectedSources_ = std::move(rows);
  message_ = kFontEditorHint;
}

void FontEditorModel::selectOrder(std::optional<std::size_t> row) {
  // A row outside the sequence becomes no selection, so the edits can use the stored row directly.
  // Setting the hint below also clears a duplicate message left by replace().
  selectedOrder_ = row && *row < sequence_.size() ? row : std::nullopt;
  message_ = kFontEditorHint;
}

std::optional<std::size_t> FontEditorModel::indexOf(const std::string& name) const {
  const auto found = std::find(sequence_.begin(), sequence_.end(), name);
  if (found == sequence_.end())
    return std::nullopt;
  return static_cast<std::size_t>(found - sequence_.begin());
}

std::optional<std::string> FontEditorModel::chosenName() const {
  if (selectedSources_.size() > 1)
    return std::nullopt;
  if (selectedSources_.empty())
    return std::string(Trimmed(search_));
  return filtered_[selectedSources_.front()];
}

bool FontEditorModel::acceptable(const std::optional<std::string>& name) const {
  // The name is tested as a sequence of one, so it meets the same rule as the whole sequence.
  return name && catalog::TLValidFontSequence(Settings::array({*name}));
}

FontEditorControls FontEditorModel::controls() const {
  FontEditorControls controls;
  const bool chosen = acceptable(chosenName());
  controls.add = chosen && sequence_.size() < catalog::kMaxSequenceNames;
  // A duplicate doesn't disable this button; replace() reports it with a message instead.
  controls.replace = selectedOrder_ && chosen;
  controls.up = selectedOrder_ && *selectedOrder_ > 0;
  controls.down = selectedOrder_ && *selectedOrder_ + 1 < sequence_.size();
  controls.remove = selectedOrder_ && sequence_.size() > 1;
  // The selection test must come first, because the row is dereferenced right after it.
  controls.axes = selectedOrder_ && !fonts_.variationAxes(sequence_[*selectedOrder_]).empty();
  controls.done = catalog::TLValidFontSequence(Settings(sequence_));
  return controls;
}

std::string FontEditorModel::sourceTitle(std::size_t row) const {
  return row < filtered_.size() ? fonts_.displayName(filtered_[row]) : std::string();
}

bool FontEditorModel::orderRowMissing(std::size_t row) const {
  return row < sequence_.size() && !fonts_.loads(sequence_[row]);
}

std::string FontEditorModel::orderTitle(std::size_t row) const {
  if (row >= sequence_.size())
    return {};
  return std::to_string(row + 1) + ". " + fonts_.displayName(sequence_[row]) +
         (orderRowMissing(row) ? kMissingFontMark : "");
}

void FontEditorModel::add() {
  const std::optional<std::string> name = chosenName();
  if (!acceptable(name) || sequence_.size() >= catalog::kMaxSequenceNames)
    return;
  // A font already in the order is selected rather than added twice.
  if (const auto at = indexOf(*name)) {
    selectOrder(*at);
    return;
  }
  sequence_.push_back(*name);
  selectOrder(sequence_.size() - 1);
}

void FontEditorModel::replace() {
  const std::optional<std::string> name = chosenName();
  if (!selectedOrder_ || !acceptable(name))
    return;
  const auto at = indexOf(*name);
  // Replacing a row with the name it already holds isn't a duplicate and passes through without
  // changing the order.
  if (at && *at != *selectedOrder_) {
    // Returns without calling selectOrder, which would put the hint back over this message.
    message_ = kDuplicateFontMessage;
    return;
  }
  sequence_[*selectedOrder_] = *name;
  selectOrder(*selectedOrder_);
}

void FontEditorModel::up() {
  if (!selectedOrder_ || *selectedOrder_ == 0)
    return;
  const std::size_t row = *selectedOrder_;
  std::swap(sequence_[row], sequence_[row - 1]);
  // The selection follows the moved entry, so repeated calls keep moving the same font.
  selectOrder(row - 1);
}

void FontEditorModel::down() {
  if (!selectedOrder_ || *selectedOrder_ + 1 >= sequence_.size())
    return;
  const std::size_t row = *selectedOrder_;
  std::swap(sequence_[row], sequence_[row + 1]);
  selectOrder(row + 1);
}

void FontEditorModel::remove() {
  if (!selectedOrder_ || sequence_.size() <= 1)
    return;
  const std::size_t row = *selectedOrder_;
  sequence_.erase(sequence_.begin() + static_cast<std::ptrdiff_t>(row));
  // The entry after the removed one takes over its row. Removing row 2 of three leaves two
  // entries, so the selection falls back to row 1.
  selectOrder(std::min(row, sequence_.size() - 1));
}

void FontEditorModel::defaults() {
  sequence_ = {std::string(catalog::kDefaultFontName)};
  selectOrder(0);
}

void FontEditorModel::refreshLibrary() {
  std::set<std::string> selected;
  // The selection is remembered by name, because rows shift when the list is rebuilt and filter()
  // clears it.
  for (std::size_t row : selectedSources_)
    selected.insert(filtered_[row]);
  std::vector<std::string> kept;
  for (const std::string& name : available_) {
    // Imported names are left out because the library's current names are appended below. The
    // other names keep their order, so the system isn't asked for its families again.
    if (!name.starts_with(catalog::kImportedFontPrefix) && !name.starts_with("#"))
      kept.push_back(name);
  }
  available_ = {std::string(catalog::kDefaultFontName)};
  available_.insert(available_.end(), kept.begin(), kept.end());
  for (std::string& name : fonts_.libraryNames())
    available_.push_back(std::move(name));
  const std::optional<std::size_t> order = selectedOrder_;
  filter(search_);
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < filtered_.size(); ++row) {
    if (selected.contains(filtered_[row]))
      rows.push_back(row);
  }
  selectSources(std::move(rows));
  selectOrder(order);
}

bool FontEditorModel::openAxisSheet() {
  if (!selectedOrder_ || axisSheetOpen())
    return false;
  const std::string& entry = sequence_[*selectedOrder_];
  const std::vector<fonts::FontAxis> axes = fonts_.variationAxes(entry);
  if (axes.empty())
    return false;
  const catalog::FontAxisValues stored = catalog::TLFontVariations(entry);
  // Setting axisEntry_ is what makes the sheet count as open, so each refusal comes before it.
  axisEntry_ = entry;
  axisRow_ = *selectedOrder_;
  axisFields_.clear();
  for (const fonts::FontAxis& axis : axes) {
    // Stored values are keyed by the axis identifier in decimal. An axis without one starts at the
    // font's default. A stored 950 on an axis from 100 to 900 appears as "900".
    const auto found = stored.find(std::to_string(axis.identifier));
    const double value = found != stored.end() ? found->second : axis.defaultValue;
    // The slider holds the value within its range; the field shows the slider's value.
    axisFields_.push_back(
        {axis, AxisValueText(std::clamp(value, axis.minimum, axis.maximum)), true});
  }
  return true;
}

void FontEditorModel::readAxisFields() {
  for (AxisField& field : axisFields_) {
    const std::optional<double> value = ReadAxisNumber(field.text);
    // Both limits are allowed values. The flag serves the display; axisValues() reads the text
    // again by itself.
    field.good = value && *value >= field.axis.minimum && *value <= field.axis.maximum;
  }
}

void FontEditorModel::setAxisText(std::size_t field, std::string text) {
  if (field >= axisFields_.size())
    return;
  axisFields_[field].text = std::move(text);
  readAxisFields();
}

void FontEditorModel::setAxisValue(std::size_t field, double value) {
  // A slider value goes through the text as well, so the text stays the one source of the field's
  // value.
  setAxisText(field, AxisValueText(value));
}

std::optional<catalog::FontAxisValues> FontEditorModel::axisValues() const {
  if (!axisEntry_)
    return std::nullopt;
  // Starts from the stored values, so an axis the sheet doesn't show keeps its value.
  catalog::FontAxisValues values = catalog::TLFontVariations(*axisEntry_);
  for (const AxisField& field : axisFields_) {
    const std::optional<double> value = ReadAxisNumber(field.text);
    if (!value || *value < field.axis.minimum || *value > field.axis.maximum)
      return std::nullopt;
    values[std::to_string(field.axis.identifier)] = *value;
  }
  return values;
}

std::string FontEditorModel::axisMessage() const {
  return axisValues() ? "预览不会修改当前字体草稿。" : "请输入范围内的有限数值（小数点使用 .）。";
}

std::vector<std::string> FontEditorModel::axisPreviewSequence() const {
  std::vector<std::string> preview = sequence_;
  // With a bad field the preview shows the edited sequence unchanged. The row is checked because
  // the sequence may have become shorter since the sheet opened.
  if (const auto values = axisValues(); values && axisRow_ < preview.size()) {
    if (auto name = catalog::TLFontWithVariations(*axisEntry_, *values))
      preview[axisRow_] = *name;
  }
  return preview;
}

double FontEditorModel::axisPreviewSize() const {
  return std::min(size_, kAxisPreviewLargestSize);
}

void FontEditorModel::endAxisSheet(AxisSheetEnd end) {
  if (!axisEntry_)
    return;
  const std::size_t row = axisRow_;
  // Writes only if the row still holds the entry the sheet was opened for; after a move or removal
  // the values would land on another font.
  if (end != AxisSheetEnd::cancel && row < sequence_.size() && sequence_[row] == *axisEntry_) {
    const std::optional<catalog::FontAxisValues> values =
        end == AxisSheetEnd::restoreDefault ? catalog::FontAxisValues{} : axisValues();
    if (values) {
      const auto name = catalog::TLFontWithVariations(*axisEntry_, *values);
      if (acceptable(name))
        sequence_[row] = *name;
    }
  }
  // Closing comes last, since the code above still reads the entry and its fields. It happens for
  // each way of ending, including when nothing was written.
  axisEntry_.reset();
  axisFields_.clear();
  selectOrder(row);
}

}  // namespace tolvane::settings_window
