/*
 * Merges the user's shortcut edits into the newest stored shortcuts, action by action, so that
 * changes made elsewhere to other actions survive. Both the inputs and the result are validated,
 * and a failure returns nothing and fills the error.
 */
#include "catalog/schema_catalog/shortcut_merge.h"

#include "catalog/settings/shortcut_rules.h"

namespace tolvane::catalog {

std::optional<SettingsDocument> TLMergeShortcutChanges(const SettingsDocument& baseline,
                                                       const SettingsDocument& draft,
                                                       const SettingsDocument& latest,
                                                       platform::Error* error) {
  if (!TLValidShortcuts(baseline) || !TLValidShortcuts(draft) || !TLValidShortcuts(latest)) {
    platform::Fail(error, kShortcutMergeErrorDomain,
                   "快捷键原值、草稿或最新配置无效；未保存，请检查并重载。 ");
    return std::nullopt;
  }
  const SettingsDocument base = TLExpandedShortcuts(baseline);
  const SettingsDocument edited = TLExpandedShortcuts(draft);
  SettingsDocument merged = TLExpandedShortcuts(latest);
  for (std::string_view action : kShortcutActions) {
    const std::string key(action);
    // A missing action reads as null on both sides and so counts as unchanged. If both sides
    // edited the same action, the draft wins.
    if (edited.value(key, SettingsDocument()) != base.value(key, SettingsDocument())) {
      merged[key] = edited[key];
    }
  }
  // Two edits that are valid separately can still clash once combined, so the result is checked
  // again.
  if (!TLValidShortcuts(merged)) {
    platform::Fail(error, kShortcutMergeErrorDomain,
                   "其他窗口修改与本次快捷键合并后发生冲突；原文件和草稿已保留，请重载并调整。 ");
    return std::nullopt;
  }
  return merged;
}

}  // namespace tolvane::catalog
