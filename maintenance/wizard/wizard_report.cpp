/*
 * Reads the maintenance tool's JSON report and turns it into counts, yes-or-no answers and a block
 * of Chinese text. A report can hold further reports per account under "reports", so Count,
 * HasTargets and Summary call themselves on those. Summary gathers lines through the append
 * helpers, whose call order is the order on screen, and joins them at the end. Nothing is stored
 * between calls, and the helpers only add to the list they are given.
 */
#include "maintenance/wizard/wizard_report.h"

#include <cstdio>
#include <vector>

#include "maintenance/wizard/json_fields.h"

namespace tolvane::maintenance::wizard {
namespace {

// Account reports in ascending key order (nlohmann's object keeps its keys sorted).
std::vector<std::pair<std::string, const Json*>> accountReports(const Json& report) {
  // The pointers refer into `report`, so the returned list is usable only while that report lives
  // unchanged.
  std::vector<std::pair<std::string, const Json*>> reports;
  const Json& all = JsonMember(report, "reports");
  if (all.is_object()) {
    for (auto it = all.begin(); it != all.end(); ++it)
      reports.emplace_back(it.key(), &it.value());
  }
  return reports;
}

// Entries that are not strings are skipped, and a value that is not an array adds no line.
void appendList(std::vector<std::string>& lines, const Json& list, const std::string& prefix) {
  if (!list.is_array())
    return;
  for (const Json& entry : list) {
    if (entry.is_string())
      lines.push_back(prefix + entry.get<std::string>());
  }
}

// Uses decimal megabytes with one digit: 12345678 bytes gives "12.3 MB". A value that is not a
// number is shown as "0.0 MB".
std::string megabytes(const Json& bytes) {
  const double value = bytes.is_number() ? bytes.get<double>() : 0.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
  return text;
}

void appendBackups(std::vector<std::string>& lines, const Json& report) {
  const Json& made = JsonMember(report, "backups");
  if (made.is_array()) {
    for (const Json& backup : made)
      lines.push_back("备份　" + JsonText(backup, "path") + "（" +
                      megabytes(JsonMember(backup, "bytes")) + "）");
  }
  appendList(lines, JsonMember(report, "backups_removed"), "移除旧备份　");
  // The total is left out when it is absent, because megabytes() would otherwise show it as zero.
  if (JsonMember(report, "backups_bytes").is_number())
    lines.push_back("备份占用　" + megabytes(JsonMember(report, "backups_bytes")));
}

}  // namespace

// Anything other than "base" and "both", an empty name included, gets the sentence extension's
// label.
std::string ComponentLabel(std::string_view component) {
  if (component == "base")
    return "基础包";
  if (component == "both")
    return "基础包和整句扩展";
  return "整句扩展";
}

std::string ScopeLabel(std::string_view scope) {
  return scope == "all" ? "整台电脑" : "当前用户";
}

// With two entries in its own "remove" list and an account report that has three, the result is 5.
// A missing list counts as 0.
std::size_t Count(const Json& report, std::string_view key) {
  const Json& list = JsonMember(JsonMember(report, "inventory"), key);
  std::size_t count = list.is_array() ? list.size() : 0;
  for (const auto& [account, nested] : accountReports(report))
    count += Count(*nested, key);
  return count;
}

bool HasTargets(const Json& report) {
  // Count already covers the account reports, so the recursion below matters for "source_residue",
  // a flag that each report carries for itself.
  if (Count(report, "remove") > 0 || Count(report, "purgeable") > 0 ||
      JsonFlag(report, "source_residue")) {
    return true;
  }
  for (const auto& [account, nested] : accountReports(report)) {
    if (HasTargets(*nested))
      return true;
  }
  return false;
}

bool Incomplete(const Json& report) {
  // The partial flag, the error and the unowned copies are read from this report alone;
  // unconfirmed entries are also counted in the account reports. An error of any type other than
  // null is enough here, while the summary prints it only if it is a string.
  const Json& unowned = JsonMember(report, "unowned_shared");
  return JsonFlag(report, "partial") || !JsonMember(report, "error").is_null() ||
         (unowned.is_array() && !unowned.empty()) || Count(report, "unconfirmed") > 0;
}

namespace {

// Where the component was and goes, and the program's place.
void appendPlaces(std::vector<std::string>& lines, const Json& report) {
  appendList(lines, JsonMember(report, "left_at_previous_root"), "保留在原位置　");
  const std::string component = JsonText(report, "component");
  if (!JsonMember(report, "destination").is_null()) {
    // The old root sits in the member named after the component: for "base" it is read from
    // report["base"]["root"]. The line is written only when the report names a destination.
    const std::string root = JsonText(JsonMember(JsonMember(report, component), "root"));
    lines.push_back(ComponentLabel(component) + " " + JsonText(report, "version") + "\n" + root +
                    " → " + JsonText(report, "destination"));
  }
  if (!JsonMember(report, "program").is_null() && component == "base")
    lines.push_back("输入法程序　" + JsonText(report, "program"));
}

// What is removed, kept and unconfirmed, then each account's own summary.
void appendInventory(std::vector<std::string>& lines, const Json& report) {
  const Json& inventory = JsonMember(report, "inventory");
  appendList(lines, JsonMember(inventory, "remove"), "移除　");
  appendList(lines, JsonMember(inventory, "keep"), "保留　");
  appendList(lines, JsonMember(inventory, "unconfirmed"), "归属待确认　");
  for (const auto& [account, nested] : accountReports(report)) {
    // The display name comes from "accounts" under the same key as the nested report; without a
    // string there, the key itself is shown.
    const Json& name = JsonMember(JsonMember(report, "accounts"), account);
    // Summary calls this function again for the nested report, so an account's whole text becomes
    // one entry, with its line feeds inside. The nesting ends at a report without account reports.
    lines.push_back("账户 " + (name.is_string() ? name.get<std::string>() : account) + "\n" +
                    Summary(*nested));
  }
}

void appendNotices(std::vector<std::string>& lines, const Json& report) {
  appendList(lines, JsonMember(report, "unowned_shared"), "归属待确认　");
  if (JsonMember(report, "warning").is_string())
    lines.push_back(JsonText(report, "warning"));
  if (JsonMember(report, "log").is_string())
    lines.push_back("日志　" + JsonText(report, "log"));
  if (JsonMember(report, "error").is_string())
    lines.push_back(JsonText(report, "error"));
  if (!JsonMember(report, "required_action").is_null())
    lines.push_back("安装记录需要恢复或清理。");
  if (JsonFlag(report, "source_residue"))
    lines.push_back("系统仍有栖桐输入源登记。");
  if (JsonFlag(report, "pending_login"))
    lines.push_back("输入源列表待该用户下次登录后复核。");
  for (const char* kind : {"base", "sentence"}) {
    const Json& status = JsonMember(report, kind);
    // The value has to be a real boolean, so a component whose state was not reported is not
    // called damaged.
    if (JsonMember(status, "intact").is_boolean() && !JsonFlag(status, "intact"))
      lines.push_back(ComponentLabel(kind) + "文件已损坏，请修复：" + JsonText(status, "problem"));
  }
}

// Each leftover names its old place and then one of two outcomes: with "current_taken" set, the
// new place is occupied and the user must merge by hand; otherwise the move is still to come.
void appendEarlierLayout(std::vector<std::string>& lines, const Json& report) {
  const Json& left = JsonMember(report, "earlier_layout_left");
  if (!left.is_array())
    return;
  for (const Json& leftover : left) {
    lines.push_back("旧位置保留　" + JsonText(leftover, "earlier") +
                    (JsonFlag(leftover, "current_taken")
                         ? "（新位置 " + JsonText(leftover, "current") +
                               " 已有内容，两处均未改动；请自行合并或移除旧文件夹）"
                         : "（尚未移到 " + JsonText(leftover, "current") + "，下次启动时继续）"));
  }
}

// The processor back end of the model and the state of the input source.
void appendSystem(std::vector<std::string>& lines, const Json& report) {
  if (const Json& backend = JsonMember(report, "cpu_backend"); backend.is_object()) {
    // An empty name is shown as "无". The note about a different processor appears unless
    // "chosen_here" reads as true.
    const std::string name = JsonText(backend, "name");
    lines.push_back("处理器后端　" + (name.empty() ? std::string("无") : name) +
                    (JsonFlag(backend, "chosen_here")
                         ? ""
                         : "（本机处理器与安装时不同，更新后改用为本机选出的后端）"));
  }
  if (const Json& source = JsonMember(report, "input_source"); source.is_object()) {
    // A missing key reads as false and so appears as "否"; the whole line is dropped only when
    // "input_source" is not an object.
    auto yes = [&](const char* key) { return JsonFlag(source, key) ? "是" : "否"; };
    lines.push_back(std::string("输入源注册　") + yes("registered") + "　　启用　" +
                    yes("enabled") + "　　选中　" + yes("selected"));
  }
}

}  // namespace

std::string Summary(const Json& report) {
  std::vector<std::string> lines;
  appendPlaces(lines, report);
  appendBackups(lines, report);
  appendInventory(lines, report);
  appendNotices(lines, report);
  appendEarlierLayout(lines, report);
  appendSystem(lines, report);
  // The separator goes in front of a line once there is text before it, so "a" and "b" give "a\nb"
  // with no trailing line feed. A report with nothing to tell gives an empty string.
  std::string joined;
  for (const auto& line : lines)
    joined += (joined.empty() ? "" : "\n") + line;
  return joined;
}

}  // namespace tolvane::maintenance::wizard
