#pragma once

// The five-action shortcut sheet without its widgets: a draft of every action's binding,
// completed with the defaults, edited by its check boxes, recorders and "恢复默认", and handed
// back by "加入草稿" only when it is valid.

#include <array>
#include <string_view>

#include "catalog/settings/settings_document.h"

namespace tolvane::settings_window {

struct ShortcutSheetAction {
  std::string_view action;
  std::string_view title;
};

// In the order of the sheet's rows (and of validation).
inline constexpr std::array<ShortcutSheetAction, 5> kShortcutSheetActions = {{
    {"sentence", "单字／整句切换"},
    {"recent", "返回最近方案"},
    {"charset", "原生方案字集切换"},
    {"language", "原生方案中英切换"},
    {"addWord", "手动加词"},
}};

inline constexpr char kShortcutSheetHint[] =
    "点击右侧按钮后按组合键；Esc 取消录制。仅在栖桐输入时生效，系统已占用的快捷键可能无法收到。";
inline constexpr char kShortcutSheetMessage[] = "加入草稿后，仍需在主设置窗口保存。";
inline constexpr char kShortcutSheetInvalid[] =
    "启用的快捷键不能重复，且必须包含 Ctrl、Alt 或 Super。Ctrl/Alt+1–9 已保留用于候选调整，请调整"
    "后再保存。";

class ShortcutSheetDraft {
 public:
  explicit ShortcutSheetDraft(const catalog::SettingsDocument& shortcuts);

  const catalog::SettingsDocument& shortcuts() const { return draft_; }
  const catalog::SettingsDocument& binding(std::string_view action) const;
  // The action's binding with "enabled" as its check box says; the recorder shows the result.
  const catalog::SettingsDocument& setEnabled(std::string_view action, bool enabled);
  void record(std::string_view action, catalog::SettingsDocument binding);
  // Every binding becomes its default.
  void restoreDefaults();
  // "加入草稿": whether the draft may be handed back.
  bool valid() const;

 private:
  catalog::SettingsDocument draft_;
};

}  // namespace tolvane::settings_window
