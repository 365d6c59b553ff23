#pragma once

// What one wizard page shows, free of any widget: the rows from top to bottom and the state of
// the three fixed buttons. The view builds its widgets from this and nothing else.

#include <string>
#include <vector>

namespace tolvane::maintenance::wizard {

// The wizard actions a row's button triggers.
enum class RowAction { kNone, kPackage, kDirectory, kDetails, kRevealInputMethod, kSettings };

struct PageRow {
  enum class Kind { kLabel, kPath, kChoice, kButton, kSpinner };
  Kind kind = Kind::kLabel;
  std::string text;       // label text, path, choice or button title
  int size = 13;          // label font size in points; above 18 is semibold
  std::string value;      // a choice's value
  bool checked = false;   // a choice's state
  bool multiple = false;  // a checkbox rather than a radio button
  RowAction action = RowAction::kNone;
};

struct PageButton {
  std::string title;
  bool visible = true;
  bool enabled = true;
};

struct PageLayout {
  int page = 0;
  bool busy = false;
  std::vector<PageRow> rows;
  PageButton next{"下一步"};
  PageButton back{"上一步"};
  PageButton cancel{"取消"};

  // The first row of `kind` whose text is `text`, or null.
  const PageRow* find(PageRow::Kind kind, const std::string& text) const;
  // Whether any row's text is `text`.
  bool shows(const std::string& text) const;
};

}  // namespace tolvane::maintenance::wizard
