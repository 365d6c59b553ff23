// The wizard's flow against a scripted tool: which requests each page makes, and what each
// answer shows.

#include <gtest/gtest.h>

#include <chrono>

#include "maintenance/wizard/installer.h"
#include "platform/main_loop.h"
#include "wizard_fixture.h"

namespace tolvane::maintenance::wizard::test {
namespace {

using namespace std::chrono_literals;
using Words = std::vector<std::string>;

const Json kNotInstalled = {{"base", {{"root", "/h/data"}, {"installed", false}}}};
const Json kInstalled = {{"base", {{"root", "/h/data"}, {"installed", true}, {"version", "1.0"}}}};

class FlowTest : public ::testing::Test {
 protected:
  // Builds a new wizard and brings it past its first status request. A test may call this again to
  // begin anew, but `runs_`, `closed_` and the sheet counters carry over from the earlier wizard.
  void start(const Json& status, Installer::Options options = {}) {
    Installer::Hooks hooks;
    hooks.close = [this] { closed_ = true; };
    // The sheets are only counted. A test plays the user's answer itself through purgeConfirmed()
    // or stillRunningAnswered().
    hooks.confirmPurge = [this] { ++purgeSheets_; };
    hooks.stillRunning = [this] { ++runningSheets_; };
    wizard_ = std::make_unique<Installer>(std::move(options), MakeFakeRunner(runs_), hooks);
    wizard_->refresh();
    // A failed ASSERT leaves just this function, not the test that called it.
    ASSERT_EQ(runs_->pending(), (Words{"status", "--component", wizard_->kind()}));
    runs_->answer(status);
  }
  PageLayout page() const { return wizard_->layout(); }

  std::shared_ptr<FakeRuns> runs_ = std::make_shared<FakeRuns>();
  std::unique_ptr<Installer> wizard_;
  bool closed_ = false;
  int purgeSheets_ = 0;
  int runningSheets_ = 0;
};

TEST_F(FlowTest, InstallsThroughPackageLocationConfirmationAndApply) {
  Installer::Options options;
  // Accepts any path and names the installer below it, so choosing /m leads to /m/Installer.app in
  // the tool's arguments.
  options.checkPackage = [](const std::string& path, const std::string&, const std::string&) {
    return PackageCheck{path + "/Installer.app", "", ""};
  };
  start(kNotInstalled, std::move(options));
  ASSERT_EQ(wizard_->page(), 1);
  EXPECT_TRUE(page().find(PageRow::Kind::kChoice, "安装栖桐输入法")->checked);
  EXPECT_FALSE(page().shows("卸载栖桐输入法"));

  wizard_->next();
  ASSERT_EQ(wizard_->page(), 2);
  EXPECT_FALSE(page().next.enabled) << "no package chosen yet";
  wizard_->selectFile("/m");
  // The package check ends later, not within selectFile(), so the main loop has to run until the
  // wizard is no longer busy; only then is Next enabled.
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !wizard_->busy(); }, 10s));
  EXPECT_TRUE(page().next.enabled);

  wizard_->next();
  ASSERT_EQ(wizard_->page(), 3);
  EXPECT_TRUE(page().find(PageRow::Kind::kPath, "/h/data"));
  wizard_->next();
  // The dry run is the install command without --apply. The package comes from the check above,
  // and the directory is the root that the status answer named.
  const Words dryRun = {"install",          "--component", "base",   "--package",
                        "/m/Installer.app", "--directory", "/h/data"};
  ASSERT_EQ(runs_->pending(), dryRun);
  const Json plan = {{"destination", "/h/data"},
                     {"needs_directory_confirmation", true},
                     {"version", "2.0"},
                     {"component", "base"}};
  runs_->answer(plan);
  ASSERT_EQ(wizard_->page(), 4) << "a non-empty destination is confirmed first";
  EXPECT_EQ(page().next.title, "继续安装");

  wizard_->next();
  ASSERT_EQ(wizard_->page(), 5);
  EXPECT_TRUE(page().shows("栖桐输入法　2.0"));
  EXPECT_EQ(page().next.title, "安装");
  wizard_->next();
  // Apply repeats the words of the dry run and appends the answered plan as text, followed by the
  // directory confirmed on page 4. Building it from `dryRun` keeps the two requests from drifting
  // apart here.
  Words apply = dryRun;
  apply.insert(apply.end(),
               {"--apply", "--expected-plan", plan.dump(), "--confirmed-directory", "/h/data"});
  ASSERT_EQ(runs_->pending(), apply);
  EXPECT_TRUE(page().shows("正在安装…"));
  EXPECT_EQ(page().cancel.title, "停止");
  runs_->answer({{"applied", true}});
  EXPECT_EQ(wizard_->page(), 12);
  EXPECT_EQ(wizard_->outcome(), "安装已完成");
  EXPECT_TRUE(wizard_->success());
  EXPECT_FALSE(page().cancel.visible);
  wizard_->next();
  EXPECT_TRUE(closed_);
}

TEST_F(FlowTest, CleansWithPurgeAfterConfirmation) {
  start(kInstalled);
  wizard_->choose("clean", true);
  wizard_->next();
  ASSERT_EQ(wizard_->page(), 6);
  wizard_->choose("user", true);
  wizard_->next();
  ASSERT_EQ(runs_->pending(), (Words{"clean", "--component", "base", "--scope", "user"}));
  runs_->answer({{"inventory", {{"remove", {"/a", "/b"}}, {"purgeable", {"/c"}}}}});
  ASSERT_EQ(wizard_->page(), 7);
  // The sentence counts the two lists of the answer: /a and /b are removable, /c can be deleted by
  // choice.
  EXPECT_TRUE(page().shows("发现 2 项可移除内容、1 项可选择删除的用户文件或目录。"));

  wizard_->next();
  ASSERT_EQ(wizard_->page(), 8);
  // Choosing deletion makes the earlier scan outdated, so Next asks for a new plan with --purge
  // before anything can be confirmed.
  wizard_->choose("delete", true);
  wizard_->next();
  ASSERT_EQ(runs_->pending(),
            (Words{"clean", "--component", "base", "--scope", "user", "--purge"}));
  const Json plan = {{"purge", true}, {"inventory", {{"remove", {"/a"}}}}};
  runs_->answer(plan);
  ASSERT_EQ(wizard_->page(), 9);
  EXPECT_TRUE(page().shows("用户文件将删除，无法恢复。"));
  EXPECT_EQ(page().next.title, "清理当前用户");

  wizard_->next();
  EXPECT_EQ(purgeSheets_, 1);
  wizard_->next();
  // The three calls are the status, the scan and the scan with --purge. The fourth, which applies
  // the plan, starts only when the sheet is answered.
  EXPECT_EQ(runs_->calls.size(), 3u) << "nothing runs while the sheet is open";
  wizard_->purgeConfirmed(true);
  EXPECT_EQ(runs_->pending().back(), plan.dump());
  EXPECT_TRUE(page().shows("5 / 6　正在清理…"));
  runs_->answer({{"applied", true}});
  EXPECT_EQ(wizard_->outcome(), "6 / 6　清理已完成");
}

// A rescan that fails shows its error and offers the scan again; it never claims a clean system.
TEST_F(FlowTest, FailedRescanOffersAnotherScan) {
  start(kInstalled);
  wizard_->choose("clean", true);
  wizard_->next();
  wizard_->next();
  // An unconfirmed entry with nothing to remove leads to another scan, whereas an empty inventory
  // would offer to finish.
  runs_->answer({{"inventory", {{"unconfirmed", {"/x"}}}}});
  ASSERT_EQ(page().next.title, "重新扫描");
  wizard_->next();
  runs_->fail("Maintenance failed: 另一个维护操作正在进行。\n");
  ASSERT_EQ(wizard_->page(), 7);
  const PageLayout shown = page();
  EXPECT_TRUE(shown.shows("未能继续，请查看详情后重试。"));
  EXPECT_FALSE(shown.shows("未发现可清理的目标。"));
  EXPECT_EQ(shown.next.title, "重新扫描");
  EXPECT_TRUE(shown.back.visible);
  EXPECT_TRUE(shown.cancel.visible);
  // The page shows a general sentence, while the tool's own output is kept word for word as the
  // detail.
  EXPECT_EQ(wizard_->detail(), "Maintenance failed: 另一个维护操作正在进行。\n");
  const std::size_t before = runs_->calls.size();
  wizard_->next();
  EXPECT_EQ(runs_->calls.size(), before + 1);
  EXPECT_FALSE(closed_);
}

// After "栖桐仍在运行", retry or force runs the dry run again; when that fails the user stays on
// the confirmation page with the error, not on the blank applying page.
TEST_F(FlowTest, FailedDryRunAfterStillRunningReturnsToConfirmation) {
  struct Case {
    StillRunningChoice choice;
    bool force;
  };
  for (const Case c :
       {Case{StillRunningChoice::kRetry, false}, Case{StillRunningChoice::kForce, true}}) {
    // A fresh set of runs for each round, assigned before start() because the wizard's runner is
    // made from it there. The sheet counter is not reset, so the check below compares it with its
    // earlier value.
    runs_ = std::make_shared<FakeRuns>();
    start(kInstalled);
    wizard_->choose("uninstall", true);
    wizard_->next();
    runs_->answer({{"inventory", {{"remove", {"/p"}}}}});
    ASSERT_EQ(wizard_->page(), 5);
    wizard_->next();
    const int sheets = runningSheets_;
    // This failure ends the apply run and opens the sheet. The next one ends the repeated dry run
    // and has to lead back to page 5 instead.
    runs_->fail("Maintenance failed: 栖桐进程尚未退出。\n");
    EXPECT_EQ(runningSheets_, sheets + 1);
    wizard_->stillRunningAnswered(c.choice);
    // --force must be the last word when force was chosen and must not be after a retry. The
    // request is a dry run, since an apply request would go on with the plan.
    EXPECT_EQ(runs_->pending().back() == "--force", c.force);
    runs_->fail("Maintenance failed: 无法读取文件\n");
    EXPECT_EQ(wizard_->page(), 5);
    EXPECT_TRUE(page().shows("确认卸载"));
    EXPECT_TRUE(page().shows("未能继续，请查看详情后重试。"));
    EXPECT_TRUE(page().next.visible && page().next.enabled);
  }
}

TEST_F(FlowTest, StopDuringApplyAndRegistrationNotice) {
  start(kInstalled);
  wizard_->choose("uninstall", true);
  wizard_->next();
  runs_->answer({{"inventory", {{"remove", {"/p"}}}}});
  wizard_->next();
  ASSERT_EQ(wizard_->page(), 11);
  // Cancelling only asks the run to stop. The wizard stays on the page with its button disabled
  // until the run itself ends, and the outcome is set at that point.
  wizard_->cancel();
  EXPECT_EQ(runs_->interrupts, 1);
  EXPECT_EQ(page().cancel.title, "正在停止…");
  EXPECT_FALSE(page().cancel.enabled);
  runs_->fail("Maintenance failed: 维护已停止。\n");
  EXPECT_EQ(wizard_->outcome(), "操作已停止");

  wizard_->next();  // 重新检测
  EXPECT_EQ(runs_->pending(), (Words{"status", "--component", "base"}));

  // The registration marker turns the busy page into a notice without Stop.
  Installer::Options options;
  options.embeddedSource = "/pkg/Installer.app";
  start(kInstalled, options);
  wizard_->next();
  ASSERT_EQ(wizard_->page(), 3) << "a wizard carrying its payload skips the package page";
  wizard_->next();
  runs_->answer({{"destination", "/h/data"}});
  wizard_->next();
  // Reports the marker while the run is still open: the page changes at once, and the answer that
  // follows ends the same run.
  runs_->calls.back().registering();
  EXPECT_EQ(wizard_->page(), 0);
  EXPECT_TRUE(page().shows("程序已安装，正在注册输入源…"));
  EXPECT_FALSE(page().cancel.visible);
  // The files are in place, but the input source still needs the user, so this counts as
  // unfinished: success() is false and Next checks again instead of closing.
  runs_->answer({{"applied", true}, {"input_source", {{"needs_settings", true}}}});
  EXPECT_EQ(wizard_->outcome(), "程序已安装，待确认输入源");
  EXPECT_FALSE(wizard_->success());
  EXPECT_TRUE(page().shows("打开输入法设置"));
  EXPECT_EQ(page().next.title, "重新检测");
}

TEST_F(FlowTest, ChoicesShapeThePages) {
  // A damaged installation has no "installed" entry here, yet both repair and removal are offered.
  start({{"base", {{"root", "/h/data"}, {"damaged", true}}}});
  EXPECT_TRUE(page().shows("安装记录或文件不完整。"));
  EXPECT_TRUE(page().shows("更新／修复"));
  EXPECT_TRUE(page().shows("卸载栖桐输入法"));

  wizard_->choose("clean", true);
  wizard_->next();
  ASSERT_EQ(wizard_->page(), 6);
  // Base is selected to begin with, so clearing it leaves no component and disables Next. Choosing
  // the other one alone gives --component sentence, and with no scope chosen the request says all.
  wizard_->choose("base", false);
  EXPECT_FALSE(page().next.enabled) << "no component chosen";
  wizard_->choose("sentence", true);
  EXPECT_TRUE(page().next.enabled);
  wizard_->next();
  EXPECT_EQ(runs_->pending(), (Words{"clean", "--component", "sentence", "--scope", "all"}));
  runs_->answer({{"inventory", Json::object()}});
  EXPECT_TRUE(page().shows("未发现可清理的目标。"));
  EXPECT_EQ(page().next.title, "完成");
  EXPECT_FALSE(page().back.visible);

  // A plan demanding recovery moves the flow there at once.
  wizard_->back();
  EXPECT_EQ(wizard_->page(), 6);
  wizard_->next();
  // The wizard sends the recover request itself, without another press of Next. It names base
  // although the scan was for sentence. The answer that recovery is pending then opens page 10.
  runs_->answer({{"required_action", "recover"}});
  EXPECT_EQ(runs_->pending(), (Words{"recover", "--component", "base"}));
  runs_->answer({{"pending", true}});
  EXPECT_EQ(wizard_->page(), 10);
  EXPECT_EQ(page().next.title, "恢复");
}

// Folders the move from the earlier layout could not take along are named on the first page.
TEST_F(FlowTest, TheFirstPageTellsOfFoldersLeftAtTheEarlierPlaces) {
  Json status = kInstalled;
  status["earlier_layout_left"] = {{{"earlier", "/h/Library/Application Support/Tolvane"},
                                    {"current", "/h/.local/share/tolvane"},
                                    {"current_taken", true}}};
  start(status);
  ASSERT_EQ(wizard_->page(), 1);
  EXPECT_TRUE(page().shows("旧位置仍有未移动的文件夹，可查看详情。"));
  EXPECT_TRUE(page().find(PageRow::Kind::kButton, "查看详情"));
  EXPECT_NE(wizard_->detail().find("旧位置保留　/h/Library/Application Support/Tolvane"),
            std::string::npos)
      << wizard_->detail();

  // A new wizard with a plain status must show neither the sentence nor the button, so the notice
  // depends on the answer alone.
  start(kInstalled);
  EXPECT_FALSE(page().shows("旧位置仍有未移动的文件夹，可查看详情。"));
  EXPECT_FALSE(page().find(PageRow::Kind::kButton, "查看详情"));
}

// Every choice that changes what apply would do runs the dry run again with it, so the plan the
// user confirms is the plan of the arguments applied.
TEST_F(FlowTest, ChoicesThatChangeThePlanRunTheDryRunAgain) {
  start(kInstalled);
  wizard_->choose("uninstall", true);
  wizard_->next();
  runs_->answer({{"inventory", {{"remove", {"/p"}}}}});
  ASSERT_EQ(wizard_->page(), 5);
  // Ticking the box on the confirmation page starts the dry run at once, and the answer leaves the
  // user on the same page with the box still ticked.
  wizard_->choose("purge", true);
  const Words purge = {"uninstall", "--component", "base", "--purge"};
  ASSERT_EQ(runs_->pending(), purge);
  const Json plan = {{"purge", true}, {"inventory", {{"remove", {"/p", "/data"}}}}};
  runs_->answer(plan);
  ASSERT_EQ(wizard_->page(), 5);
  EXPECT_TRUE(page().find(PageRow::Kind::kChoice, "清除该目录内的用户数据（无法恢复）")->checked);
  wizard_->next();
  ASSERT_EQ(purgeSheets_, 1);
  wizard_->purgeConfirmed(true);
  // The plan sent along is the second one, which also lists /data, and not the plan first shown
  // without the deletion.
  Words apply = purge;
  apply.insert(apply.end(), {"--apply", "--expected-plan", plan.dump()});
  EXPECT_EQ(runs_->pending(), apply);
  runs_->answer({{"applied", true}});

  // Leaving out the base component also drops the deletion of user files.
  start(kInstalled);
  wizard_->choose("clean", true);
  wizard_->next();
  // Base is already selected, so adding sentence makes the component "both" in the scans that
  // follow.
  wizard_->choose("sentence", true);
  wizard_->next();
  runs_->answer({{"inventory", {{"purgeable", {"/data"}}}}});
  wizard_->next();
  ASSERT_EQ(wizard_->page(), 8);
  wizard_->choose("delete", true);
  wizard_->back();
  ASSERT_EQ(runs_->pending(), (Words{"clean", "--component", "both", "--scope", "all", "--purge"}))
      << "returning to the scan result scans again";
  runs_->answer({{"inventory", {{"purgeable", {"/data"}}}}});
  wizard_->back();
  ASSERT_EQ(wizard_->page(), 6);
  // Deletion was chosen and never taken back, but the last request has no --purge: it applies only
  // while base is among the components.
  wizard_->choose("base", false);
  wizard_->next();
  EXPECT_EQ(runs_->pending(), (Words{"clean", "--component", "sentence", "--scope", "all"}));
}

TEST(PreviewTest, OffersInstallAndCleanWithNextDisabled) {
  Installer::Options options;
  options.preview = true;
  options.kind = "sentence";
  // The preview's layout is read straight after construction, without refresh() or any answer from
  // the tool, so the page must be complete from the options alone. The hooks are empty as well,
  // and Next stays disabled.
  Installer wizard(options, MakeFakeRunner(std::make_shared<FakeRuns>()), {});
  const PageLayout shown = wizard.layout();
  EXPECT_EQ(shown.page, 1);
  EXPECT_TRUE(shown.shows("栖桐整句扩展 · 选择操作"));
  EXPECT_TRUE(shown.find(PageRow::Kind::kChoice, "安装栖桐整句扩展")->checked);
  EXPECT_TRUE(shown.shows("清理"));
  EXPECT_FALSE(shown.next.enabled);
  EXPECT_EQ(wizard.title(), "栖桐整句扩展安装与维护");
}

}  // namespace
}  // namespace tolvane::maintenance::wizard::test
