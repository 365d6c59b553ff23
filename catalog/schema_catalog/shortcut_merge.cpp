#include "catalog/schema_catalog/shortcut_merge.h"

#include <string>

#include "catalog/settings/shortcut_rules.h"

namespace tolvane::catalog {
namespace {

std::nullopt_t Fail(platform::Error* error, const char* message) {
  if (error) {
    *error = {std::string(kShortcutMergeErrorDomain), 1, message};
  }
  return std::nullopt;
}

}  // namespace

std::optional<SettingsDocument> TLMergeShortcutChanges(const SettingsDocument& baseline,
                                                       const SettingsDocument& draft,
                                                       const SettingsDocument& latest,
                                                       platform::Error* error) {
  if (!TLValidShortcuts(baseline) || !TLValidShortcuts(draft) || !TLValidShortcuts(latest)) {
    return Fail(error, "快捷键原值、草稿或最新配置无效；未保存，请检查并重载。 ");
  }
  const SettingsDocument base = TLExpandedShortcuts(baseline);
  const SettingsDocument edited = TLExpandedShortcuts(draft);
  SettingsDocument merged = TLExpandedShortcuts(latest);
  for (std::string_view action : kShortcutActions) {
    const std::string key(action);
    if (edited.value(key, SettingsDocument()) != base.value(key, SettingsDocument())) {
      merged[key] = edited[key];
    }
  }
  if (!TLValidShortcuts(merged)) {
    return Fail(error,
                "其他窗口修改与本次快捷键合并后发生冲突；原文件和草稿已保留，请重载并调整。 ");
  }
  return merged;
}

}  // namespace tolvane::catalog
