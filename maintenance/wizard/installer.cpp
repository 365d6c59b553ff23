/*
 * Drives the wizard as a state machine over numbered pages: user input changes the choices, a dry
 * run of the tool turns them into a plan, and apply repeats the same command with that plan
 * attached. busy_ holds off most input while work is under way, and results arrive through
 * callbacks that first check alive_, because the wizard may be gone by then. A report can also
 * redirect the flow to cleaning or recovery. A finished run ends on page 12, from where Next
 * closes the wizard, checks the input source again or starts over with refresh.
 */
#include "maintenance/wizard/installer.h"

#include <filesystem>

#include "maintenance/wizard/json_fields.h"
#include "maintenance/wizard/wizard_report.h"
#include "platform/dispatch.h"

namespace tolvane::maintenance::wizard {
namespace {

constexpr const char* kCleanNotice = "安装信息不完整，已转入清理。请重新确认范围和用户文件。";

}  // namespace

// A preview starts on page 1 and stays there, since next and refresh return at once. Any kind
// other than "sentence" is treated as "base".
Installer::Installer(Options options, std::unique_ptr<ToolRunner> runner, Hooks hooks)
    : runner_(std::move(runner)),
      hooks_(std::move(hooks)),
      checkPackage_(std::move(options.checkPackage)),
      page_(options.preview ? 1 : 0),
      kind_(options.kind == "sentence" ? "sentence" : "base"),
      source_(options.embeddedSource),
      selectedFile_(options.embeddedSource),
      status_(Json::object()),
      desiredSource_(Json::object()),
      embedded_(!options.embeddedSource.empty()),
      preview_(options.preview) {}

Installer::~Installer() {
  // Dropped first, so that a callback arriving from now on finds its weak pointer expired and
  // leaves this object alone.
  alive_.reset();
  releaseMount();
}

void Installer::releaseMount() {
  ReleaseMount(mount_);
  mount_.clear();
}

std::string Installer::productName() const {
  return kind_ == "sentence" ? "栖桐整句扩展" : "栖桐输入法";
}

const Json& Installer::statusEntry() const {
  return JsonMember(status_, kind_);
}

// A damaged installation counts as existing, so that verb does not offer a first installation over
// it.
bool Installer::exists() const {
  const Json& entry = statusEntry();
  return JsonFlag(entry, "installed") || JsonFlag(entry, "damaged");
}

std::string Installer::verb() const {
  if (action_ == "clean")
    return "清理";
  if (action_ == "recover")
    return "恢复";
  if (action_ == "uninstall")
    return "卸载";
  if (!exists())
    return "安装";
  // A program that lost, changed or gained a file is put back by installing over it.
  const Json& intact = JsonMember(statusEntry(), "intact");
  // Only an explicit false means repair: intact false gives 修复, while true or a missing value
  // gives 更新.
  return intact.is_boolean() && !intact.get<bool>() ? "修复" : "更新";
}

// Nothing selected also yields "base", but Next on page 6 does not scan until at least one part is
// chosen.
std::string Installer::cleanKind() const {
  if (sentence_ && base_)
    return "both";
  return sentence_ ? "sentence" : "base";
}

void Installer::draw() {
  if (hooks_.redraw)
    hooks_.redraw();
}

// Records the page being left for back. Code that sets page_ directly does so to stay out of that
// history.
void Installer::go(int page) {
  history_.push_back(page_);
  page_ = page;
  error_.clear();
  draw();
}

void Installer::next() {
  if (busy_ || confirming_ || preview_)
    return;
  switch (page_) {
    case 1:
      nextFromActions();
      break;
    case 2:
      if (!source_.empty())
        go(3);
      break;
    case 3:
      // Consent to a directory holds for one pass only, so the new scan can lead to page 4 again.
      directoryConfirmed_ = false;
      scanFor(5, true);
      break;
    case 4:
      // The plan from the scan before page 4 is still valid, so no new scan is needed.
      directoryConfirmed_ = true;
      go(5);
      break;
    case 5:
    case 9:
    case 10:
      nextFromConfirmation();
      break;
    case 6:
      if (base_ || sentence_)
        scanFor(7, true);
      break;
    case 7:
      nextFromScan();
      break;
    case 8:
      // The choice on page 8 decides about --purge, so the plan from page 7 no longer fits and is
      // made anew.
      scanFor(9, true);
      break;
    case 12:
      nextFromResult();
      break;
    default:
      break;
  }
}

void Installer::nextFromActions() {
  if (action_ == "clean") {
    clean(false);
  } else if (action_ == "uninstall") {
    scanFor(5, true);
  } else {
    // An embedded package leaves nothing to choose on page 2.
    go(embedded_ ? 3 : 2);
  }
}

// Without a plan the dry run is made again; a purge is confirmed first.
void Installer::nextFromConfirmation() {
  if (!plan_) {
    scanFor(page_, false);
  } else if (erase_) {
    // Blocks next until purgeConfirmed is called, so the purge cannot be started twice.
    confirming_ = true;
    if (hooks_.confirmPurge)
      hooks_.confirmPurge();
  } else {
    apply();
  }
}

// A scan that failed left no plan: Next scans again rather than reading nothing as clean.
void Installer::nextFromScan() {
  if (plan_ && HasTargets(*plan_)) {
    go(8);
  } else if (!plan_ || Incomplete(*plan_)) {
    // Reached with nothing to remove: an incomplete scan is repeated, a complete one means that
    // the wizard can close.
    scanFor(7, false);
  } else if (hooks_.close) {
    hooks_.close();
  }
}

void Installer::nextFromResult() {
  if (success_) {
    if (hooks_.close)
      hooks_.close();
  } else if (keyboard_) {
    checkInputSource();
  } else {
    refresh();
  }
}

void Installer::back() {
  if (busy_ || history_.empty())
    return;
  page_ = history_.back();
  history_.pop_back();
  error_.clear();
  // Returning to a directory page withdraws the earlier consent.
  if (page_ == 3 || page_ == 4)
    directoryConfirmed_ = false;
  // plan_ and args_ may come from the later scan for page 9, so page 7 gets a scan of its own.
  if (page_ == 7) {
    scanFor(7, false);
    return;
  }
  draw();
}

void Installer::cancel() {
  if (!busy_) {
    if (hooks_.close)
      hooks_.close();
    return;
  }
  // Only an apply can be interrupted, and only once; scans and status checks run to their end. The
  // run still finishes through its callback, where stopping_ selects the heading if no report
  // came.
  if (page_ == 11 && running_ && !stopping_) {
    stopping_ = true;
    runner_->interrupt();
    draw();
  }
}

void Installer::choose(const std::string& value, bool checked) {
  if (busy_)
    return;
  error_.clear();
  // Force was granted for the previous choices, so a changed choice drops it.
  hard_ = false;
  if (page_ == 1) {
    action_ = value;
    erase_ = false;
    directoryConfirmed_ = false;
  } else if (page_ == 6) {
    if (value == "all" || value == "user")
      scope_ = value;
    if (value == "base")
      base_ = checked;
    if (value == "sentence")
      sentence_ = checked;
    // Purging goes with the base program; without it the flag must not linger into the next
    // command.
    if (!base_)
      erase_ = false;
  } else if (page_ == 8) {
    erase_ = value == "delete";
  } else if (page_ == 5 && value == "purge") {
    // The plan depends on it: the summary must match what apply will use.
    erase_ = checked;
    scanFor(5, false);
    return;
  }
  draw();
}

void Installer::rowAction(RowAction action) {
  if (busy_)
    return;
  switch (action) {
    case RowAction::kPackage:
      if (hooks_.choosePackage)
        hooks_.choosePackage();
      break;
    case RowAction::kDirectory:
      if (hooks_.chooseDirectory)
        hooks_.chooseDirectory(dir_);
      break;
    case RowAction::kDetails:
      if (hooks_.showDetails)
        hooks_.showDetails(detail_);
      break;
    case RowAction::kRevealInputMethod:
      if (hooks_.revealInputMethod)
        hooks_.revealInputMethod();
      break;
    case RowAction::kSettings:
      if (hooks_.openSettings)
        hooks_.openSettings();
      break;
    case RowAction::kNone:
      break;
  }
}

void Installer::directoryChosen(const std::string& folder) {
  dir_ = folder;
  // The plan was made for the old folder.
  plan_.reset();
  error_.clear();
  directoryConfirmed_ = false;
  draw();
}

void Installer::run(const std::vector<std::string>& arguments, const std::string& message,
                    Done done) {
  // The progress message replaces the note only while the tool runs; the old note is put back
  // before done, which may then set another.
  const std::string remembered = note_;
  busy_ = true;
  running_ = true;
  note_ = message;
  draw();
  std::weak_ptr<bool> alive = alive_;
  auto registering = [this, alive] {
    if (alive.expired() || !running_)
      return;
    // Leaving page 11 also means that cancel no longer interrupts the run once registration has
    // begun.
    page_ = 0;
    note_ = "程序已安装，正在注册输入源…";
    draw();
  };
  runner_->run(arguments, registering,
               [this, alive, remembered, done = std::move(done)](const RunResult& result) {
                 if (alive.expired())
                   return;
                 // Cleared before done is called, because done may start the next run, as the
                 // recovery and activation steps do.
                 busy_ = false;
                 running_ = false;
                 note_ = remembered;
                 done(result.report, result.error);
               });
}

// Cleaning both parts with all data and a purge gives: clean --component both --scope all --purge.
// A recovery carries just its component, plus --force if set.
std::vector<std::string> Installer::arguments() const {
  std::vector<std::string> words = {action_, "--component",
                                    action_ == "clean" ? cleanKind() : kind_};
  if (action_ == "clean")
    words.insert(words.end(), {"--scope", scope_});
  if (action_ == "install")
    words.insert(words.end(), {"--package", source_, "--directory", dir_});
  if (erase_ && (action_ == "clean" || action_ == "uninstall"))
    words.push_back("--purge");
  if (hard_)
    words.push_back("--force");
  return words;
}

void Installer::scanFor(int target, bool advance) {
  // Kept so that apply repeats exactly the command that was scanned, even if a choice has changed
  // since.
  args_ = arguments();
  error_.clear();
  run(args_, target == 7 ? "正在扫描清理范围…" : "正在检查…",
      [this, target, advance](const std::optional<Json>& report, const std::string& error) {
        // A failed scan empties the plan as well, so an outdated one can never be applied.
        plan_ = report;
        if (!report) {
          error_ = error;
          draw();
          return;
        }
        if (followRequiredAction(*report))
          return;
        int page = target;
        // A plan that needs consent to its directory stops at page 4 first; once consent is given,
        // the same scan goes to page 5.
        if (target == 5 && JsonFlag(*report, "needs_directory_confirmation") &&
            !directoryConfirmed_)
          page = 4;
        if (advance) {
          go(page);
        } else {
          page_ = page;
          draw();
        }
      });
}

void Installer::refresh() {
  if (busy_ || preview_)
    return;
  // With no history, back does nothing until the user has moved forward again.
  history_.clear();
  note_.clear();
  error_.clear();
  plan_.reset();
  erase_ = hard_ = keyboard_ = directoryConfirmed_ = false;
  page_ = 0;
  run({"status", "--component", kind_}, "正在检测安装状态…",
      [this](const std::optional<Json>& report, const std::string& error) {
        if (!report) {
          result("无法读取安装状态", error, false);
          return;
        }
        status_ = *report;
        action_ = "install";
        dir_ = JsonText(statusEntry(), "root");
        // The extension lives in "整句扩展" of the location the user picks.
        if (kind_ == "sentence" && !dir_.empty())
          dir_ = std::filesystem::path(dir_).parent_path().string();
        // An unfinished transaction comes before any new action, so page 1 is not shown until it
        // has been dealt with.
        if (JsonFlag(*report, "pending")) {
          recovery();
          return;
        }
        page_ = 1;
        draw();
      });
}

void Installer::clean(bool notice) {
  action_ = "clean";
  scope_ = "all";
  base_ = kind_ == "base";
  sentence_ = !base_;
  erase_ = false;
  plan_.reset();
  note_ = notice ? kCleanNotice : "";
  if (!notice) {
    go(6);
    return;
  }
  // When a report forces the cleanup, back must not lead into the flow that was just given up.
  history_.clear();
  page_ = 6;
  draw();
}

void Installer::recovery() {
  action_ = "recover";
  erase_ = hard_ = false;
  note_.clear();
  history_.clear();
  page_ = 10;
  scanFor(10, false);
}

// True means that the flow has been taken over and the page may already have changed, so the
// caller must return without navigating.
bool Installer::followRequiredAction(const Json& report) {
  const std::string required = JsonText(report, "required_action");
  if (required == "clean")
    clean(true);
  else if (required == "recover")
    recovery();
  else
    return false;
  return true;
}

// Declining leaves page and plan as they were; Next then asks again.
void Installer::purgeConfirmed(bool remove) {
  confirming_ = false;
  if (remove)
    apply();
}

// Needs a plan: next checks for one before it applies or asks about a purge.
void Installer::apply() {
  page_ = 11;
  stopping_ = false;
  // Cleared before run, which would otherwise bring the old note back when the tool ends.
  note_.clear();
  error_.clear();
  std::vector<std::string> words = args_;
  // Passes along the plan the user was shown, in full.
  words.insert(words.end(), {"--apply", "--expected-plan", plan_->dump()});
  if (directoryConfirmed_)
    words.insert(words.end(), {"--confirmed-directory", JsonText(*plan_, "destination")});
  const std::string message = action_ == "clean" ? "5 / 6　正在清理…" : "正在" + verb() + "…";
  run(words, message, [this](const std::optional<Json>& report, const std::string& error) {
    applied(report, error);
  });
}

void Installer::applied(const std::optional<Json>& report, const std::string& error) {
  if (!report) {
    // Recognised by its wording, so this text has to stay in step with the tool's message. Without
    // a stillRunning hook it is shown as an ordinary failure.
    if (error.find("栖桐进程尚未退出") != std::string::npos && hooks_.stillRunning) {
      error_ = error;
      hooks_.stillRunning();
      return;
    }
    result(stopping_ ? "操作已停止" : "操作未完成", error, false);
    return;
  }
  if (followRequiredAction(*report))
    return;
  if (action_ == "recover") {
    // Recovery is only a step on the way: the state is read again, and the wizard offers its
    // actions from there.
    refresh();
    return;
  }
  const Json& source = JsonMember(*report, "input_source");
  keyboard_ = JsonFlag(source, "needs_settings") || JsonFlag(*report, "pending_login");
  // Kept for checkInputSource, which compares later status reports with what this run wanted.
  desiredSource_ = source.is_object() ? source : Json::object();
  otherIssues_ = Incomplete(*report);
  const bool install = action_ == "install";
  if (keyboard_) {
    note_ = install ? "请在输入法设置（IBus 首选项 → 输入法）中添加或选择栖桐；若列表中没有，"
                      "注销后重新登录。"
                    : "程序已移除。请复核系统输入源列表，必要时注销后重新登录。";
  } else if (otherIssues_) {
    note_ = "部分项目需要处理，可查看详情并重新检测。";
  }
  // A removal that only waits for the system's list of input methods is done: the wizard can
  // close, its note saying what the system still shows.
  const bool pending = (keyboard_ && install) || otherIssues_;
  std::string heading;
  if (action_ == "clean") {
    heading = pending ? "6 / 6　清理尚未完成" : "6 / 6　清理已完成";
  } else {
    heading = pending ? "需要继续处理" : verb() + "已完成";
  }
  // Replaces the heading chosen above. An uninstall that waits only for the system's list ends as
  // a success under this heading; an installation in the same state does not, so Next goes to
  // checkInputSource.
  if (keyboard_)
    heading = install ? "程序已安装，待确认输入源" : "程序已移除，待系统刷新";
  result(heading, Summary(*report), !pending);
}

void Installer::stillRunningAnswered(StillRunningChoice choice) {
  if (choice == StillRunningChoice::kStop) {
    result("操作已停止", error_, false);
    return;
  }
  // Any answer other than stop or force is a plain retry. The new dry run puts --force into args_,
  // from which apply takes it.
  hard_ = choice == StillRunningChoice::kForce;
  // Back on the confirming page, so that a failing dry run shows its error there.
  const int target = action_ == "clean" ? 9 : 5;
  page_ = target;
  scanFor(target, false);
}

void Installer::result(const std::string& heading, const std::string& detail, bool ok) {
  outcome_ = heading;
  detail_ = detail;
  success_ = ok;
  error_.clear();
  // A finished run cannot be stepped back into.
  history_.clear();
  page_ = 12;
  draw();
}

void Installer::installCompleted() {
  keyboard_ = false;
  note_.clear();
  result("安装已完成", "", true);
}

void Installer::checkInputSource() {
  // Unresolved items concern more than the input source, so the whole state is read again.
  if (otherIssues_) {
    refresh();
    return;
  }
  run({"status", "--component", kind_}, "正在复核输入源…",
      [this](const std::optional<Json>& report, const std::string& error) {
        if (!report) {
          error_ = error;
          draw();
          return;
        }
        const Json& source = JsonMember(*report, "input_source");
        if (action_ != "install") {
          // Still listed by the system: stay on the result page with its note, so the user can try
          // again.
          if (JsonFlag(source, "registered")) {
            draw();
            return;
          }
          keyboard_ = false;
          note_.clear();
          result(action_ == "clean" ? "6 / 6　清理已完成" : "卸载已完成", "", true);
          return;
        }
        // The cases run from the most basic to the last: the program must be there, then enabled
        // as wanted, then selected as wanted. Only the last can be put right from here, by
        // activating it.
        if (!JsonFlag(JsonMember(*report, "base"), "installed")) {
          refresh();
        } else if (JsonFlag(source, "enabled") != JsonFlag(desiredSource_, "desired_enabled")) {
          draw();
        } else if (JsonFlag(desiredSource_, "desired_selected") && !JsonFlag(source, "selected")) {
          run({"activate", "--apply"}, "正在切换到栖桐…",
              [this](const std::optional<Json>& activated, const std::string& failure) {
                // A run that gives a report is not enough; the report has to confirm the
                // selection.
                if (activated && JsonFlag(*activated, "selected")) {
                  installCompleted();
                  return;
                }
                error_ = failure;
                draw();
              });
        } else {
          installCompleted();
        }
      });
}

void Installer::selectFile(const std::string& file) {
  if (busy_)
    return;
  busy_ = true;
  note_ = "正在检查安装包…";
  // Emptied at once, so that Next on page 2 stays put unless the check supplies a usable source.
  source_.clear();
  error_.clear();
  selectedFile_ = file;
  draw();
  std::string previous = std::move(mount_);
  // A moved-from string has no guaranteed content, so it is cleared explicitly.
  mount_.clear();
  std::weak_ptr<bool> alive = alive_;
  // The background task works on copies and touches no member; the object is used again only on
  // the main queue, after the alive check.
  platform::AsyncGlobal(platform::QueueClass::kUserInitiated,
                        [this, alive, previous, file, checker = checkPackage_, kind = kind_,
                         product = productName()] {
                          ReleaseMount(previous);
                          PackageCheck check = checker(file, kind, product);
                          platform::AsyncMain([this, alive, check] {
                            if (alive.expired()) {
                              // With the wizard gone nobody else would release the new mount.
                              ReleaseMount(check.mount);
                              return;
                            }
                            packageChecked(check);
                          });
                        });
}

void Installer::packageChecked(const PackageCheck& check) {
  busy_ = false;
  note_.clear();
  // Takes over the mount, which is held until another file is selected or the wizard is destroyed.
  mount_ = check.mount;
  source_ = check.source;
  error_ = check.error;
  draw();
}

}  // namespace tolvane::maintenance::wizard
