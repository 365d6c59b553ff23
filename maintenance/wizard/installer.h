#pragma once

// The installer wizard's flow as a plain model: thirteen pages, the navigation between them and
// the maintenance tool's arguments for each step. The wizard never changes files itself: every
// step is a dry run of the tool that returns a plan and, after the user confirms, the same
// arguments with "--apply" and that plan as the expected plan. Sheets, panels and the desktop
// are the view's (Hooks); everything here runs on the main thread.
//
// Pages: 0 status check, 1 choose the action, 2 choose a package, 3 choose the location,
// 4 non-empty destination, 5 confirm install or uninstall, 6-9 the clean (scope and components,
// scan result, user files, confirm), 10 recover, 11 applying, 12 result.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/wizard/package_check.h"
#include "maintenance/wizard/page_layout.h"
#include "maintenance/wizard/tool_runner.h"

namespace tolvane::maintenance::wizard {

// The three answers of the "栖桐仍在运行" sheet.
enum class StillRunningChoice { kRetry, kForce, kStop };

class Installer {
 public:
  // What the view provides. Each hook may be empty in tests that do not reach it.
  struct Hooks {
    std::function<void()> redraw;
    std::function<void()> close;
    std::function<void()> confirmPurge;  // answer with purgeConfirmed()
    std::function<void()> stillRunning;  // answer with stillRunningAnswered()
    std::function<void(const std::string& start)> chooseDirectory;  // answer directoryChosen()
    std::function<void()> choosePackage;                            // answer with selectFile()
    std::function<void(const std::string& detail)> showDetails;
    std::function<void()> revealInputMethod;
    std::function<void()> openSettings;
  };

  struct Options {
    std::string kind = "base";   // "base" or "sentence"
    bool preview = false;        // only renders page 1, never runs the tool
    std::string embeddedSource;  // the wizard's own installer bundle, when it carries one
    PackageChecker checkPackage = CheckPackage;
  };

  Installer(Options options, std::unique_ptr<ToolRunner> runner, Hooks hooks);
  ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // The page as it is now.
  PageLayout layout() const;

  // Actions of the buttons, choices and sheets.
  void next();
  void back();
  void cancel();
  void choose(const std::string& value, bool checked);
  void rowAction(RowAction action);
  void directoryChosen(const std::string& path);
  void selectFile(const std::string& path);
  void purgeConfirmed(bool remove);
  void stillRunningAnswered(StillRunningChoice choice);
  // Starts over with a status check (launch, "重新检测").
  void refresh();

  // The window may close and the program end only when no tool or package check runs.
  bool mayClose() const { return !busy_; }
  // Releases what the package check unpacked; the view calls it at termination.
  void releaseMount();

  // State for the view and the tests.
  int page() const { return page_; }
  bool busy() const { return busy_; }
  bool success() const { return success_; }
  const std::string& detail() const { return detail_; }
  const std::string& outcome() const { return outcome_; }
  const std::string& error() const { return error_; }
  const std::string& directory() const { return dir_; }
  const std::string& kind() const { return kind_; }
  // The arguments of the last dry run, without the leading "component".
  const std::vector<std::string>& lastArguments() const { return args_; }
  // Product name: "栖桐整句扩展" or "栖桐输入法".
  std::string productName() const;
  std::string title() const { return productName() + "安装与维护"; }

 private:
  using Done = std::function<void(const std::optional<Json>&, const std::string&)>;

  void go(int page);
  // What Next does on the pages that decide between several steps.
  void nextFromActions();
  void nextFromConfirmation();
  void nextFromScan();
  void nextFromResult();
  void draw();
  void run(const std::vector<std::string>& arguments, const std::string& message, Done done);
  void scanFor(int page, bool advance);
  std::vector<std::string> arguments() const;
  void clean(bool notice);
  void recovery();
  // Starts the cleaning or recovery that a report of the maintenance tool demands; false when
  // it demands none.
  bool followRequiredAction(const Json& report);
  void apply();
  void applied(const std::optional<Json>& report, const std::string& error);
  void result(const std::string& heading, const std::string& detail, bool ok);
  void checkInputSource();
  void installCompleted();
  void packageChecked(const PackageCheck& check);

  bool exists() const;
  std::string verb() const;
  std::string cleanKind() const;
  const Json& statusEntry() const;
  // The rows of each page.
  struct PageFacts;
  void pageRows(PageLayout& layout, std::string& details) const;
  void actionRows(std::vector<PageRow>& rows, std::string& details, const PageFacts& facts) const;
  void packageRows(PageLayout& layout, const std::string& product) const;
  void confirmRows(PageLayout& layout, std::string& details, const PageFacts& facts) const;
  void scopeRows(PageLayout& layout) const;
  void scanRows(PageLayout& layout, std::string& details, const Json& plan) const;
  void userFileRows(std::vector<PageRow>& rows) const;
  void cleanConfirmRows(PageLayout& layout, std::string& details, const Json& plan) const;
  void resultRows(PageLayout& layout) const;

  std::unique_ptr<ToolRunner> runner_;
  Hooks hooks_;
  PackageChecker checkPackage_;

  int page_ = 0;
  std::vector<int> history_;
  std::string kind_;
  std::string action_ = "install";
  std::string scope_ = "all";
  std::string source_;
  std::string selectedFile_;
  std::string mount_;
  std::string dir_;
  std::string note_;
  std::string error_;
  mutable std::string detail_;
  std::string outcome_;
  Json status_;
  std::optional<Json> plan_;
  Json desiredSource_;
  std::vector<std::string> args_;
  bool embedded_ = false;
  bool busy_ = false;
  bool running_ = false;  // a tool run (not a package check) is in progress
  bool preview_ = false;
  bool base_ = false;
  bool sentence_ = false;
  bool erase_ = false;
  bool hard_ = false;
  bool directoryConfirmed_ = false;
  bool success_ = false;
  bool keyboard_ = false;
  bool stopping_ = false;
  bool confirming_ = false;
  bool otherIssues_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolvane::maintenance::wizard
