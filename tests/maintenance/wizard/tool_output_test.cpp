// The wizard's reading of the tool's output and report.

#include <gtest/gtest.h>

#include "maintenance/wizard/tool_runner.h"
#include "maintenance/wizard/wizard_report.h"

namespace tolvane::maintenance::wizard {
namespace {

TEST(ToolOutputTest, ReportOnlyFromACleanExitWithAnObject) {
  struct Case {
    std::string out, err;
    int status;
    bool report;
    std::string error;
  };
  // A report needs both exit status 0 and a JSON object: "[1]" parses but is an array, and an
  // object with status 1 is still a failure. The error is then the text the tool printed, from
  // whichever stream has some. Bytes that are not valid UTF-8, with nothing on standard output,
  // give way to a fixed message.
  const Case cases[] = {
      {"{\"applied\":true}\n", "", 0, true, ""},
      // A library's chatter on standard error cannot spoil a committed run's report.
      {"{\"applied\":true}\n", "(process:1): GLib-WARNING **: noise\n", 0, true, ""},
      {"[1]\n", "", 0, false, "[1]\n"},
      {"", "Maintenance failed: 维护已停止。\n", 1, false, "Maintenance failed: 维护已停止。\n"},
      {"{\"applied\":true}", "", 1, false, "{\"applied\":true}"},
      {"", "\xff\xfe", 1, false, "维护工具没有返回结果。"},
  };
  for (const Case& c : cases) {
    const RunResult result = ReadToolOutput(c.out, c.err, c.status);
    EXPECT_EQ(result.report.has_value(), c.report) << c.out << c.err;
    EXPECT_EQ(result.error, c.error);
  }
}

TEST(ToolOutputTest, MarkerOnlyAsAWholeLine) {
  struct Case {
    std::string err;
    bool stripped;
    std::string rest;
  };
  // The marker counts only when it fills a line that ends in a newline. A prefix or a missing
  // newline leaves the text untouched, and a match removes its line while keeping those on either
  // side.
  const Case cases[] = {
      {"TL_REGISTER_INPUT\n", true, ""},
      {"warning\nTL_REGISTER_INPUT\nafter\n", true, "warning\nafter\n"},
      {"xTL_REGISTER_INPUT\n", false, "xTL_REGISTER_INPUT\n"},
      {"TL_REGISTER_INPUT", false, "TL_REGISTER_INPUT"},
  };
  for (const Case& c : cases) {
    // StripRegisterMarker edits its argument in place, so each case works on a copy.
    std::string err = c.err;
    EXPECT_EQ(StripRegisterMarker(err), c.stripped) << c.err;
    EXPECT_EQ(err, c.rest);
  }
}

// Account 501 has only a purgeable entry and 502 has a removal and an unconfirmed one, which shows
// whether the helpers look below the top-level inventory.
TEST(ReportTest, CountsAndTargetsLookIntoAccountReports) {
  const Json report = {{"inventory", {{"remove", {"/a"}}}},
                       {"accounts", {{"501", "ann"}, {"502", "bo"}}},
                       {"reports",
                        {{"502", {{"inventory", {{"remove", {"/b"}}, {"unconfirmed", {"/u"}}}}}},
                         {"501", {{"inventory", {{"purgeable", {"/p"}}}}}}}}};
  // One removal at the top level (/a) plus one in account 502 (/b) makes 2.
  EXPECT_EQ(Count(report, "remove"), 2u);
  EXPECT_EQ(Count(report, "purgeable"), 1u);
  EXPECT_TRUE(Incomplete(report));
  EXPECT_TRUE(HasTargets({{"reports", {{"1", {{"source_residue", true}}}}}}));
  EXPECT_FALSE(HasTargets({{"inventory", {{"keep", {"/k"}}}}}));
  // Kept files and an empty unowned_shared list leave a report complete; a single entry in that
  // list is enough to change it.
  EXPECT_FALSE(Incomplete({{"inventory", {{"keep", {"/k"}}}}, {"unowned_shared", Json::array()}}));
  EXPECT_TRUE(Incomplete({{"unowned_shared", {"/s"}}}));
  // Accounts appear under their names, 501 before 502 although the report lists 502 first. Nothing
  // is printed for the purgeable /p, so ann's block is just its heading.
  EXPECT_EQ(Summary(report),
            "移除　/a\n"
            "账户 ann\n\n"
            "账户 bo\n移除　/b\n归属待确认　/u");
}

TEST(ReportTest, SummaryOrder) {
  // The keys are deliberately not in the order of the expected lines, so the summary's order
  // cannot come from the report as written here.
  const Json report = {
      {"left_at_previous_root", {"/old/码表"}},
      {"component", "base"},
      {"version", "2.0"},
      {"base", {{"root", "/old"}, {"intact", false}, {"problem", "file added: x"}}},
      {"destination", "/new"},
      {"program", "/p/Tolvane.app"},
      {"backups", {{{"path", "/b/base/Tolvane.app"}, {"bytes", 289'000'000}}}},
      {"backups_removed", {"/b/4f1c"}},
      {"inventory", {{"keep", {"/k"}}}},
      {"warning", "无法写入日志"},
      {"required_action", "clean"},
      {"pending_login", true},
      {"earlier_layout_left",
       {{{"earlier", "/h/Library/Application Support/Tolvane"},
         {"current", "/h/.local/share/tolvane"},
         {"current_taken", true}},
        {{"earlier", "/h/Applications/栖桐输入法维护.app"},
         {"current", "/h/.local/lib/tolvane/栖桐输入法维护.app"},
         {"current_taken", false}}}},
      {"cpu_backend", {{"name", "libggml-cpu-x64.so"}, {"chosen_here", false}}},
      {"input_source", {{"registered", true}, {"selected", true}}}};
  // Several lines are derived: 289,000,000 bytes are shown in decimal megabytes as 289.0 MB, and a
  // base root that differs from the destination gives "/old → /new". The two earlier_layout_left
  // entries differ in current_taken, which selects between the text asking the user to merge and
  // the one promising to continue at the next start. input_source has no value for the middle
  // item, 启用, which therefore reads 否.
  EXPECT_EQ(Summary(report),
            "保留在原位置　/old/码表\n"
            "基础包 2.0\n/old → /new\n"
            "输入法程序　/p/Tolvane.app\n"
            "备份　/b/base/Tolvane.app（289.0 MB）\n"
            "移除旧备份　/b/4f1c\n"
            "保留　/k\n"
            "无法写入日志\n"
            "安装记录需要恢复或清理。\n"
            "输入源列表待该用户下次登录后复核。\n"
            "基础包文件已损坏，请修复：file added: x\n"
            "旧位置保留　/h/Library/Application Support/Tolvane（新位置 "
            "/h/.local/share/tolvane 已有内容，两处均未改动；请自行合并或移除旧文件夹）\n"
            "旧位置保留　/h/Applications/栖桐输入法维护.app（尚未移到 "
            "/h/.local/lib/tolvane/栖桐输入法维护.app，下次启动时继续）\n"
            "处理器后端　libggml-cpu-x64.so（本机处理器与安装时不同，更新后改用为本机选出的后端）\n"
            "输入源注册　是　　启用　否　　选中　是");
}

}  // namespace
}  // namespace tolvane::maintenance::wizard
