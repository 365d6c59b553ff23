#include "maintenance/wizard/page_layout.h"

namespace tolvane::maintenance::wizard {

const PageRow* PageLayout::find(PageRow::Kind kind, const std::string& value) const {
  for (const auto& row : rows) {
    if (row.kind == kind && row.text == value)
      return &row;
  }
  return nullptr;
}

bool PageLayout::shows(const std::string& value) const {
  for (const auto& row : rows) {
    if (row.text == value)
      return true;
  }
  return false;
}

}  // namespace tolvane::maintenance::wizard
