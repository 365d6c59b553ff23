// Drawing a page: the rows and buttons of the current page, built anew from the model's state.

#include "maintenance/wizard/installer.h"
#include "maintenance/wizard/json_fields.h"
#include "maintenance/wizard/wizard_report.h"

namespace tolvane::maintenance::wizard {
namespace {

PageRow label(std::string value, int size = 13) {
  PageRow row;
  row.text = std::move(value);
  row.size = size;
  return row;
}

PageRow path(std::string value) {
  PageRow row;
  row.kind = PageRow::Kind::kPath;
  row.text = std::move(value);
  return row;
}

PageRow choice(std::string title, std::string value, bool checked, bool multiple = false) {
  PageRow row;
  row.kind = PageRow::Kind::kChoice;
  row.text = std::move(title);
  row.value = std::move(value);
  row.checked = checked;
  row.multiple = multiple;
  return row;
}

PageRow button(std::string title, RowAction action) {
  PageRow row;
  row.kind = PageRow::Kind::kButton;
  row.text = std::move(title);
  row.action = action;
  return row;
}

std::string heading(int page, const std::string& product, bool base, const std::string& verb,
                    const std::string& outcome) {
  switch (page) {
    case 0:
      return "正在检测安装状态…";
    case 1:
      return product + " · 选择操作";
    case 2:
      return "选择安装包";
    case 3:
      return base ? "选择数据位置" : "选择整句扩展位置";
    case 4:
      return "所选目录已有文件";
    case 5:
      return "确认" + verb;
    case 6:
      return "1 / 6　选择清理范围和组件";
    case 7:
      return "2 / 6　扫描结果";
    case 8:
      return "3 / 6　用户文件";
    case 9:
      return "4 / 6　确认清理";
    case 10:
      return "恢复未完成的操作";
    case 12:
      return outcome;
    default:
      return "";
  }
}

}  // namespace

PageLayout Installer::layout() const {
  PageLayout layout;
  layout.page = page_;
  layout.busy = busy_;
  layout.back.visible = !history_.empty() && !busy_ && page_ != 12;
  layout.next.enabled = !busy_ && !preview_;
  layout.next.visible = !busy_;
  layout.cancel.visible = !busy_;
  if (busy_) {
    layout.rows.push_back(label(note_.empty() ? "正在检测…" : note_, 22));
    PageRow spinner;
    spinner.kind = PageRow::Kind::kSpinner;
    layout.rows.push_back(spinner);
    if (page_ == 11) {
      layout.cancel.visible = true;
      layout.cancel.title = stopping_ ? "正在停止…" : "停止";
      layout.cancel.enabled = !stopping_;
    }
    return layout;
  }
  layout.rows.push_back(
      label(heading(page_, productName(), kind_ == "base", verb(), outcome_), 21));
  std::string details;
  pageRows(layout, details);
  if (!error_.empty()) {
    layout.rows.push_back(label("未能继续，请查看详情后重试。"));
    details = error_;
  }
  if (!details.empty() && !(page_ == 12 && success_)) {
    detail_ = details;
    layout.rows.push_back(button("查看详情", RowAction::kDetails));
  }
  return layout;
}

// What the pages draw from: the component's status entry, the last dry run's plan and names.
struct Installer::PageFacts {
  const Json& entry;
  const Json& plan;
  std::string product;
  bool base = false;
};

void Installer::pageRows(PageLayout& layout, std::string& details) const {
  auto& rows = layout.rows;
  const Json plan = plan_.value_or(Json::object());
  const PageFacts facts{statusEntry(), plan, productName(), kind_ == "base"};
  switch (page_) {
    case 1:
      actionRows(rows, details, facts);
      break;
    case 2:
      packageRows(layout, facts.product);
      break;
    case 3:
      rows.push_back(
          label(facts.base ? "输入法程序装入当前用户的输入法目录。这里选择码表、设置和皮肤的位置。"
                           : "模型将安装到所选位置的「整句扩展」文件夹。"));
      rows.push_back(path(dir_));
      rows.push_back(button("更改位置…", RowAction::kDirectory));
      break;
    case 4:
      rows.push_back(path(JsonText(plan, "destination")));
      rows.push_back(label("已有用户文件将保留。同名项目发生冲突时会停止安装。"));
      layout.next.title = "继续安装";
      break;
    case 5:
      confirmRows(layout, details, facts);
      break;
    case 6:
      scopeRows(layout);
      break;
    case 7:
      scanRows(layout, details, plan);
      break;
    case 8:
      userFileRows(rows);
      break;
    case 9:
      cleanConfirmRows(layout, details, plan);
      break;
    case 10:
      rows.push_back(label("上次维护中断。恢复后会重新检测安装状态。"));
      layout.next.title = "恢复";
      break;
    case 12:
      resultRows(layout);
      details = detail_;
      break;
    default:
      break;
  }
}

// The installed version and its state, then install or update, uninstall and clean.
void Installer::actionRows(std::vector<PageRow>& rows, std::string& details,
                           const PageFacts& facts) const {
  const Json& entry = facts.entry;
  if (JsonMember(entry, "damaged") == true) {
    rows.push_back(label("安装记录或文件不完整。"));
  } else if (exists() && !JsonText(entry, "version").empty()) {
    rows.push_back(label("当前版本　" + JsonText(entry, "version")));
  }
  if (JsonMember(entry, "intact") == false)
    rows.push_back(label("程序文件有缺失或改动，可修复。"));
  if (const Json& left = JsonMember(status_, "earlier_layout_left");
      left.is_array() && !left.empty()) {
    rows.push_back(label("旧位置仍有未移动的文件夹，可查看详情。"));
    details = Summary(status_);
  }
  rows.push_back(
      choice(exists() ? (facts.base ? "更新／修复" : "更新整句扩展") : "安装" + facts.product,
             "install", action_ == "install"));
  if (exists())
    rows.push_back(choice("卸载" + facts.product, "uninstall", action_ == "uninstall"));
  rows.push_back(choice("清理", "clean", action_ == "clean"));
}

void Installer::packageRows(PageLayout& layout, const std::string& product) const {
  layout.rows.push_back(label("请选择" + product + "的安装映像（.squashfs）或其中的安装程序。"));
  if (!selectedFile_.empty())
    layout.rows.push_back(path(selectedFile_));
  layout.rows.push_back(button("选择本地安装包…", RowAction::kPackage));
  layout.next.enabled = layout.next.enabled && !source_.empty();
}

// The install's version and locations, or what an uninstall removes and keeps.
void Installer::confirmRows(PageLayout& layout, std::string& details,
                            const PageFacts& facts) const {
  auto& rows = layout.rows;
  if (action_ == "install") {
    rows.push_back(label(facts.product + "　" + JsonText(facts.plan, "version"), 14));
    const std::string root = JsonText(facts.entry, "root");
    if (exists() && root != JsonText(facts.plan, "destination")) {
      rows.push_back(label("原位置", 12));
      rows.push_back(path(root));
    }
    rows.push_back(label("安装位置", 12));
    rows.push_back(path(JsonText(facts.plan, "destination")));
  } else {
    rows.push_back(path(JsonText(facts.entry, "root")));
    if (facts.base) {
      rows.push_back(label("整句扩展会保留。默认保留设置、码表、字体、皮肤和学习记录。"));
      rows.push_back(choice("清除该目录内的用户数据（无法恢复）", "purge", erase_, true));
    } else {
      rows.push_back(label("移除扩展，保留已修改的模型、基础程序和用户文件。"));
    }
  }
  details = plan_ ? Summary(facts.plan) : "";
  layout.next.title = verb();
}

void Installer::scopeRows(PageLayout& layout) const {
  auto& rows = layout.rows;
  if (!note_.empty())
    rows.push_back(label(note_));
  rows.push_back(choice(ScopeLabel("all"), "all", scope_ == "all"));
  rows.push_back(choice(ScopeLabel("user"), "user", scope_ == "user"));
  rows.push_back(choice("基础包（含码表）", "base", base_, true));
  rows.push_back(choice("整句扩展（模型）", "sentence", sentence_, true));
  layout.next.enabled = layout.next.enabled && (base_ || sentence_);
}

// What the cleaning scan found; without targets, a new scan or the end of the wizard.
void Installer::scanRows(PageLayout& layout, std::string& details, const Json& plan) const {
  auto& rows = layout.rows;
  rows.push_back(label(ScopeLabel(scope_) + "　" + ComponentLabel(cleanKind()), 14));
  const bool targets = plan_ && HasTargets(plan);
  const bool incomplete = plan_ && Incomplete(plan);
  if (targets) {
    rows.push_back(label("发现 " + std::to_string(Count(plan, "remove")) + " 项可移除内容、" +
                         std::to_string(Count(plan, "purgeable")) +
                         " 项可选择删除的用户文件或目录。"));
  }
  if (incomplete)
    rows.push_back(label("有位置未能确认，可查看详情。"));
  if (!targets) {
    // Without a plan the scan failed: nothing is known, so offer the scan again.
    if (!plan_ || incomplete) {
      layout.next.title = "重新扫描";
    } else {
      layout.next.title = "完成";
      rows.push_back(label("未发现可清理的目标。"));
      layout.back.visible = false;
      layout.cancel.visible = false;
    }
  }
  details = plan_ ? Summary(plan) : "";
}

void Installer::userFileRows(std::vector<PageRow>& rows) const {
  rows.push_back(choice("保留用户文件（推荐）", "keep", !erase_));
  if (base_) {
    rows.push_back(choice("删除用户文件", "delete", erase_));
    rows.push_back(label("用户文件包括设置、码表、字体、皮肤和学习记录。"));
  } else {
    rows.push_back(label("单独清理扩展只涉及模型及扩展文件，基础码表会保留。"));
  }
}

void Installer::cleanConfirmRows(PageLayout& layout, std::string& details, const Json& plan) const {
  auto& rows = layout.rows;
  rows.push_back(label(ScopeLabel(scope_) + "　" + ComponentLabel(cleanKind()), 14));
  rows.push_back(label(erase_ ? "用户文件将删除，无法恢复。" : "用户文件将保留。"));
  if (sentence_)
    rows.push_back(label("将移除选中的整句扩展模型。"));
  layout.next.title = scope_ == "all" ? "清理整台电脑" : "清理当前用户";
  details = plan_ ? Summary(plan) : "";
}

void Installer::resultRows(PageLayout& layout) const {
  if (!note_.empty())
    layout.rows.push_back(label(note_));
  if (keyboard_) {
    if (action_ == "install")
      layout.rows.push_back(button("在文件管理器中显示栖桐", RowAction::kRevealInputMethod));
    layout.rows.push_back(button("打开输入法设置", RowAction::kSettings));
  }
  layout.cancel.title = "关闭";
  layout.cancel.visible = !success_;
  layout.next.title = success_ ? "完成" : "重新检测";
}

}  // namespace tolvane::maintenance::wizard
