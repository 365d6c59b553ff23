/*
 * Turns an argument list into one maintenance run and returns its report as JSON. A run for one
 * account makes a plan and, without --apply, returns just that. To apply, the plan is made again
 * under a lock and compared with the confirmed one, if given, before a journalled transaction
 * carries out the change. A whole-machine clean goes through the accounts and gives each its own
 * single-account run, either by calling the same entry point again or through the runAsAccount
 * service. Until the transaction is marked committed, a failure undoes it; from then on the change
 * stands.
 */
#include "maintenance/tool/component_operation.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "maintenance/tool/component_install.h"
#include "maintenance/tool/earlier_layout.h"
#include "maintenance/tool/installation.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/maintenance_plan.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/transaction.h"
#include "platform/random_uuid.h"

namespace tolvane::maintenance {
namespace {

// Each of these takes the next argument as its value. ParseOptions stores options under their name
// without the leading dashes, so "--test-root" becomes "test-root".
constexpr std::string_view kValueOptions[] = {
    "--component",          "--scope", "--package", "--directory", "--test-root", "--expected-plan",
    "--confirmed-directory"};
constexpr std::string_view kFlags[] = {"--apply", "--purge", "--force", "--offline-user"};
constexpr std::string_view kActions[] = {"status", "install", "uninstall",
                                         "clean",  "recover", "activate"};
constexpr std::string_view kComponents[] = {"base", "sentence", "both"};
constexpr std::string_view kScopes[] = {"user", "all"};
// Ordinary accounts of this system: Debian's range of user ids and place of home folders.
constexpr unsigned kFirstAccountUid = 1000;
constexpr unsigned kLastAccountUid = 59999;
constexpr std::string_view kAccountHomes = "/home/";

template <std::size_t N>
bool oneOf(const std::string_view (&list)[N], std::string_view word) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

void validate(const Json& options) {
  const std::string action = options["action"], component = options["component"],
                    scope = options["scope"];
  if (!oneOf(kActions, action) || !oneOf(kComponents, component) || !oneOf(kScopes, scope)) {
    Fail("无效的操作、组件或清理范围。");
  }
  // Keeps the wider scopes away from actions whose code below handles one component of one account
  // at a time.
  if (action != "clean" &&
      (scope == "all" || component == "both" || options.contains("offline-user"))) {
    Fail("此范围仅用于清理。");
  }
  if (options.contains("purge") && action != "uninstall" && action != "clean") {
    Fail("当前操作不支持删除用户文件。");
  }
  if (options.contains("apply") && action == "status")
    Fail("状态查询为只读。");
  // Files made here would belong to root instead of to the account the installation is for.
  if (geteuid() == 0)
    Fail("请以安装所属用户身份运行。");
}

Json parseExpected(const Json& options) {
  // A missing option gives null; text that is no JSON gives a discarded value instead of an
  // exception.
  if (!options.contains("expected-plan"))
    return Json();
  return Json::parse(options["expected-plan"].get<std::string>(), nullptr, false);
}

// Undoes an uncommitted transaction after a failure; its own failure replaces the first one.
void rollBack(const Installation& installation, const std::optional<Json>& before,
              const MaintenanceServices& services) {
  // The failure may itself be an interrupt. The flag is cleared so that it cannot stop the undo as
  // well.
  TLInterrupted = 0;
  Json journal;
  try {
    journal = ReadPlist(installation.journal());
  } catch (const std::exception&) {
    // Without a readable journal there is nothing to undo here, and the caller goes on to throw
    // the first failure.
    return;
  }
  // A committed change is past undoing and is left to a later "recover".
  if (!journal.is_object() || journal.value("committed", false) == true)
    return;
  Transaction::finish(installation.journal());
  // `before` is set only when the input method was to be stopped. The input source comes last
  // because it needs the old program back in its place.
  if (before) {
    Require(services.restoreInput, "输入源恢复")(installation.program(), *before,
                                                 journal.value("temporary", std::string()));
  }
}

// Lists the folders to note in the journal under "prune". An install that moves the base from /a
// to /b lists /a; an update that stays in /a lists nothing.
Json pruneList(const Json& plan, const std::vector<std::string>& kinds, const Json& options) {
  const std::string action = options["action"];
  Json prune = Json::array();
  for (const auto& kind : kinds) {
    const Json& status = plan[kind];
    if (status["installed"] != true)
      continue;
    if (action == "install" && status["root"] == plan.value("destination", Json()))
      continue;
    const std::string root = status["root"];
    if (kind == "sentence") {
      // The subfolders stand before their root, so anyone going through the list in order meets
      // the contents first.
      prune.push_back(Join(root, "Models"));
      prune.push_back(Join(root, "Licenses"));
      // The base's root holds the user's data, so an uninstall or clean lists it only with
      // --purge.
      prune.push_back(root);
    } else if (action == "install" || options.contains("purge")) {
      prune.push_back(root);
    }
  }
  return prune;
}

void removeInventory(const Installation& installation, Transaction& transaction, const Json& plan,
                     const std::vector<std::string>& kinds, const Json& options) {
  const Json& inventory = plan["inventory"];
  for (const auto& path : inventory["remove"])
    transaction.replace(std::nullopt, path);
  // When user files stay behind, the receipt is kept with "installed" set to false. Its "root"
  // lets a later install find the data again.
  if (contains(kinds, "base") && !options.contains("purge") &&
      Exists(plan["base"]["root"].get<std::string>()) && !inventory["purgeable"].empty()) {
    Json receipt = plan["base"]["receipt"];
    if (receipt.contains("root")) {
      receipt["installed"] = false;
      installation.save(transaction, "base", receipt);
    }
  }
}

void writeLog(const Installation& installation, Json& report) {
  std::string log;
  try {
    const std::string folder = Join(installation.stateFolder(), "Logs");
    NoLinks(folder);
    Make(folder);
    log = Join(folder, platform::RandomUuidString() + ".plist");
    // Set before writing so that the log names itself; the handler below takes it out again when
    // the log could not be written.
    report["log"] = log;
    WritePlist(report, log);
  } catch (const std::exception& error) {
    // The change is already applied at this point, so a failed log becomes a warning and not a
    // failed run.
    report.erase("log");
    report["warning"] = error.what();
  }
}

// A receipt of either component, the program or a backup is enough to keep the tool's records.
bool nothingLeft(const Installation& installation) {
  for (const char* kind : {"base", "sentence"}) {
    if (Present(installation.receiptPath(kind)))
      return false;
  }
  return !Present(installation.program()) && !Present(installation.backups());
}

// A purge that leaves nothing installed takes the tool's own records with it, and then each
// folder the installation made in the home, once it is empty.
void eraseTraces(const Installation& installation) {
  // Errors are ignored throughout: the purge itself is committed, and a leftover folder must not
  // turn it into a failure.
  std::error_code ignored;
  const std::string& state = installation.stateFolder();
  std::filesystem::remove_all(Join(state, "Logs"), ignored);
  std::filesystem::remove(Join(state, "maintenance.lock"), ignored);
  // Each folder up to the home, once empty: ~/.local/share too when the install made it.
  const platform::UserFolders& folders = installation.folders();
  for (const auto& start :
       {folders.backups, folders.maintenanceState, folders.programs, folders.data}) {
    // From /home/u/.local/share/x the loop tries x, share and .local and stops at /home/u. A start
    // outside the home is not touched at all.
    for (std::string folder = start;
         Inside(folder, installation.home()) && folder != installation.home();
         folder = Parent(folder)) {
      // rmdir removes empty folders only, so one with other contents stays, and its parents with
      // it.
      rmdir(folder.c_str());
    }
  }
}

// One account's install or removal as it is applied, and whether the input method is stopped
// around it (with the input sources as they were before).
struct Change {
  // The three references point at applyChange's own parameters, so a Change must not outlive that
  // call.
  const Installation& installation;
  const Json& options;
  const MaintenanceServices& services;
  std::string action;
  std::vector<std::string> kinds;
  bool stop = false;
  // The input source's state before the change; empty when nothing is stopped or the installation
  // is offline. Whether it is set decides on stopping, on restoring after a failure and on
  // registering again.
  std::optional<Json> before{};
  std::string temporary{};  // the input source put in while the program is replaced
};

// A change to the program, or one while its input source is still registered without the
// program, stops the running input method first.
bool stopsInput(const Change& change, const Json& plan) {
  const std::string& program = change.installation.program();
  const Json& removal = plan.value("inventory", Json::object()).value("remove", Json::array());
  // A change to the sentence component alone does not stop the input method. The service is asked
  // last, and only if the program is gone and the installation is not offline.
  return contains(change.kinds, "base") &&
         (change.action == "install" ||
          std::find(removal.begin(), removal.end(), program) != removal.end() ||
          (!change.installation.offline() && !Exists(program) &&
           Require(change.services.sourceState, "输入源查询")().value("registered", false) ==
               true));
}

// Writes the change in a transaction; a failure rolls it back and is thrown on.
void commitChange(Change& change, const Json& plan) {
  const Installation& installation = change.installation;
  // The earlier input state goes into the journal at once, so that a later "recover" can restore
  // it if this process dies.
  Transaction transaction(installation.journal(),
                          change.before ? Json{{"before", *change.before}} : Json::object());
  try {
    if (change.before) {
      Require(change.services.stopInput, "停止正在运行的栖桐")(
          installation.program(), Join(installation.root("base"), "config.txt"),
          change.action != "install", change.options.contains("force"),
          [&](const std::string& identifier) {
            // Kept twice: in memory for registering after an install, and in the journal for
            // rollBack or a later "recover".
            change.temporary = identifier;
            transaction.field("temporary", identifier);
          });
    }
    if (change.action == "install") {
      InstallComponent(installation, transaction, change.options, plan, change.services);
    } else {
      removeInventory(installation, transaction, plan, change.kinds, change.options);
    }
    // Has to be in the journal before the commit mark, because finishing the transaction has only
    // the journal to go by.
    transaction.field("prune", pruneList(plan, change.kinds, change.options));
    // The last point at which an interrupt still undoes the run.
    CheckInterrupted();
    transaction.field("committed", true);
  } catch (...) {
    rollBack(installation, change.before, change.services);
    throw;
  }
  // Outside the try block on purpose: the change is committed, so a failure here must not lead to
  // rollBack. The journal remains the basis for "recover".
  Transaction::finish(installation.journal());
}

// The input source registered again after an install, the models' change announced, and
// whether the account must log in again before the sources are settled.
void reportInput(const Change& change, Json& report) {
  const Installation& installation = change.installation;
  if (change.action == "install" && change.before) {
    if (std::getenv("TL_MAINTENANCE_PROGRESS") != nullptr) {
      // Tells a program reading stderr that registration is about to start; flushed so that it is
      // seen before the call and not after.
      std::fputs("TL_REGISTER_INPUT\n", stderr);
      std::fflush(stderr);
    }
    // `report` is still the plan made before the change, so the last argument is true when the
    // base was not installed until now.
    report["input_source"] = Require(change.services.registerInput, "输入源注册")(
        installation.program(), *change.before, change.temporary,
        report["base"]["installed"] != true);
  }
  if (contains(change.kinds, "sentence") && !installation.offline()) {
    Require(change.services.postModelsChanged,
            "模型变更通知")(Join(installation.root("base"), "config.txt"));
  }
  report["applied"] = true;
  if (change.options.contains("offline-user") && contains(change.kinds, "base")) {
    const Json& base = report["base"];
    // The other account's input sources cannot be asked for from here, so the need for a new login
    // is inferred from what the plan found beforehand.
    if (change.stop || base["installed"] == true || base["damaged"] == true)
      report["pending_login"] = true;
  } else if (change.action != "install" && change.before) {
    report["input_source"] = Require(change.services.sourceStateAfterRemoval, "输入源查询")();
    if (report["input_source"].value("registered", false) == true)
      report["pending_login"] = true;
  }
}

Json applyChange(const Installation& installation, const Json& options, Json plan,
                 const MaintenanceServices& services) {
  Change change{installation, options, services, options["action"],
                Kinds(options["component"].get<std::string>())};
  change.stop = stopsInput(change, plan);
  // Another account's running program is not stopped from here, so the run is refused before
  // anything is written.
  if (change.stop && options.contains("offline-user") &&
      Require(services.offlineProcess, "其他账户的进程检查")(installation)) {
    Fail("该账户仍运行栖桐，待该用户退出栖桐或注销后重试。");
  }
  if (change.stop && !installation.offline())
    change.before = Require(services.sourceState, "输入源查询")();
  commitChange(change, plan);
  Json report = std::move(plan);
  reportInput(change, report);
  // No log is written after a complete purge, since it would create the state folder again that
  // has just been cleared.
  if (options.contains("purge") && nothingLeft(installation)) {
    eraseTraces(installation);
  } else {
    writeLog(installation, report);
  }
  return report;
}

Json accountOperation(const Json& options, const MaintenanceServices& services) {
  const Installation installation(options);
  MoveEarlierLayout(installation.folders(), !installation.offline());
  if (!options.contains("apply"))
    return Plan(installation, options, services);
  if (options.contains("purge") && !options.contains("expected-plan")) {
    Fail("请先扫描并确认将删除的用户文件。");
  }
  // The lock file lives in this folder, so the folder must exist first. A mere scan returns above
  // and takes no lock.
  Make(installation.stateFolder());
  const MaintenanceLock lock(installation.stateFolder());
  // The plan is made under the lock, which is held until this function returns, so no other run of
  // the tool can change things between comparison and change.
  Json plan = Plan(installation, options, services);
  // The whole plan is compared, so a single further file in the inventory is enough to ask for a
  // new confirmation.
  if (options.contains("expected-plan") && parseExpected(options) != plan) {
    Fail("安装或清理范围已改变，请重新检测并确认。");
  }
  // Something else has to happen first, so the plan goes back with nothing applied.
  if (plan.contains("required_action"))
    return plan;
  // A folder with contents needs two proofs: the confirmed plan, and the folder named once more
  // exactly as the plan's destination.
  if (plan.value("needs_directory_confirmation", false) == true &&
      (!options.contains("expected-plan") ||
       options.value("confirmed-directory", Json()) != plan["destination"])) {
    Fail("请先确认该非空目录。");
  }
  const std::string action = options["action"];
  if (action == "recover") {
    Transaction::sweepTemporaries(installation.journal());
    // With no journal there is nothing to finish, and the plan returned has no "applied" of its
    // own from this step.
    if (!Present(installation.journal()))
      return plan;
    const Json journal = Transaction::finish(installation.journal());
    // Only an undone change needs the old input state back; after a committed one the new program
    // is in place.
    if (!installation.offline() && journal.value("committed", false) != true &&
        journal.contains("before")) {
      Require(services.restoreInput, "输入源恢复")(installation.program(), journal["before"],
                                                   journal.value("temporary", std::string()));
    }
    return {{"action", "recover"}, {"applied", true}};
  }
  if (action == "activate") {
    if (installation.offline())
      Fail("隔离目录或其他用户会话不能注册输入源。");
    // Throws for a damaged program, so that it is not registered as an input source.
    Inspect(installation.program(), true);
    return Require(services.registerInput, "输入源注册")(
        installation.program(), Require(services.sourceState, "输入源查询")(), "", true);
  }
  return applyChange(installation, options, std::move(plan), services);
}

// The arguments of one account's clean, less the confirmed plan.
std::vector<std::string> accountCleanArguments(const Json& options, const Account& account,
                                               bool current) {
  // The scope is left out and defaults to "user", which keeps the account's run from starting
  // another whole-machine clean. For another account with --purge the result is clean,
  // --component, base, --offline-user, --purge.
  std::vector<std::string> arguments = {"clean", "--component",
                                        options["component"].get<std::string>()};
  if (options.contains("test-root")) {
    // Under a test root each account's home serves as the root of its own run.
    arguments.insert(arguments.end(), {"--test-root", account.home});
  } else if (!current) {
    arguments.push_back("--offline-user");
  }
  if (options.contains("purge"))
    arguments.push_back("--purge");
  if (options.contains("force"))
    arguments.push_back("--force");
  return arguments;
}

// The account's report when its clean cannot be applied as confirmed, else none.
std::optional<Json> unconfirmedAccount(const Json& confirmed) {
  // Null is what cleanAccount passes when the confirmed scan has no report for this account.
  if (!confirmed.is_object())
    return Json{{"error", "缺少该账户清单"}};
  if (confirmed.contains("error") || confirmed.contains("required_action"))
    return confirmed;
  return std::nullopt;
}

bool leavesWorkBehind(const Json& report) {
  const Json unconfirmed =
      report.value("inventory", Json::object()).value("unconfirmed", Json::array());
  return report.contains("required_action") || !unconfirmed.empty() ||
         report.value("pending_login", false) == true;
}

// Cleans one account, in this process or as that account, into `reports`; true when the
// account was left partly done.
bool cleanAccount(const Json& options, const Account& account, const Json& expected,
                  const MaintenanceServices& services, Json& reports) {
  // After an interrupt the remaining accounts are skipped, yet each still gets an entry, so the
  // report covers the whole list.
  if (TLInterrupted) {
    reports[account.key] = {{"error", "已停止，未处理此账户。"}};
    return true;
  }
  const bool current = options.contains("test-root") || account.uid == getuid();
  std::vector<std::string> arguments = accountCleanArguments(options, account, current);
  if (options.contains("apply")) {
    // Each account's report from the scan is handed back to it as its expected plan, so its own
    // run repeats the comparison before it changes anything.
    const Json confirmed = expected.value("reports", Json::object()).value(account.key, Json());
    if (std::optional<Json> report = unconfirmedAccount(confirmed)) {
      reports[account.key] = std::move(*report);
      return true;
    }
    arguments.insert(arguments.end(), {"--apply", "--expected-plan", confirmed.dump()});
  }
  Json report = current ? TLComponentOperation(arguments, services)
                        : Require(services.runAsAccount, "其他账户的维护")(account, arguments);
  const bool partial = leavesWorkBehind(report);
  reports[account.key] = std::move(report);
  return partial;
}

// The machine-wide copy of the program, which no account's clean removes.
Json unownedShared(const Json& options, const std::string& component) {
  // Only reported, never removed here; wholeMachineClean marks the run as partial when the list is
  // not empty.
  Json shared = Json::array();
  if (contains(Kinds(component), "base")) {
    const std::string copy =
        platform::SharedProgram(
            options.contains("test-root") ? Absolute(options["test-root"].get<std::string>()) : "/")
            .string();
    if (Exists(copy))
      shared.push_back(copy);
  }
  return shared;
}

Json wholeMachineClean(const Json& options, const MaintenanceServices& services) {
  const std::string component = options["component"];
  const bool apply = options.contains("apply");
  const bool purge = options.contains("purge");
  const auto accounts = ListAccounts(options);
  Json names = Json::object();
  for (const auto& account : accounts)
    names[account.key] = account.name;
  const Json expected = apply ? parseExpected(options) : Json();
  // Accounts, component and purge must all match the scan. One that saw 1000 and 1001 no longer
  // counts once 1002 exists, and one made without purge does not allow a purge.
  if (apply && (!expected.is_object() || expected.value("accounts", Json()) != names ||
                expected.value("component", Json()) != component ||
                expected.value("purge", Json()) != purge)) {
    Fail("整机清理必须先扫描并确认当前账户范围。");
  }
  Json reports = Json::object();
  bool partial = false;
  for (const auto& account : accounts) {
    if (cleanAccount(options, account, expected, services, reports))
      partial = true;
  }
  const Json shared = unownedShared(options, component);
  return {{"action", "clean"},
          {"scope", "all"},
          {"component", component},
          {"purge", purge},
          {"accounts", names},
          {"reports", reports},
          {"partial", partial || !shared.empty()},
          {"applied", apply},
          {"unowned_shared", shared}};
}

}  // namespace

Json ParseOptions(const std::vector<std::string>& arguments) {
  if (arguments.empty())
    Fail("缺少维护操作。");
  Json options = {{"action", arguments[0]}, {"component", "base"}, {"scope", "user"}};
  std::set<std::string> seen;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only option names are entered, as values are skipped by ++i, so a repeated option fails
    // while a repeated value does not.
    if (!seen.insert(argument).second)
      Fail("重复的维护参数");
    // {"clean", "--component", "both", "--purge"} gives action clean, component both, scope user
    // and purge true. A value option at the very end finds no value, is no flag either, and is
    // refused.
    if (oneOf(kValueOptions, argument) && i + 1 < arguments.size()) {
      options[argument.substr(2)] = arguments[++i];
    } else if (oneOf(kFlags, argument)) {
      options[argument.substr(2)] = true;
    } else {
      Fail("无效的维护参数。");
    }
  }
  return options;
}

Json TLComponentOperation(const std::vector<std::string>& arguments,
                          const MaintenanceServices& services) {
  const Json options = ParseOptions(arguments);
  validate(options);
  return options["scope"] == "all" ? wholeMachineClean(options, services)
                                   : accountOperation(options, services);
}

std::vector<Account> ListAccounts(const Json& options) {
  std::vector<Account> accounts;
  if (options.contains("test-root")) {
    const Installation installation(options);
    const std::string users = Join(installation.home(), "Users");
    NoLinks(users);
    if (!IsFolder(users))
      Fail("隔离整机扫描需要测试账户目录。");
    for (const auto& name : Children(users)) {
      const std::string home = Join(users, name);
      NoLinks(home);
      // The folder's name serves as both key and name. The uid is this process's own, and plain
      // files are passed over.
      if (IsFolder(home))
        accounts.push_back({name, name, home, getuid()});
    }
    return accounts;
  }
  std::set<std::string> keys;
  const auto add = [&](const passwd& entry) {
    const std::string key = std::to_string(entry.pw_uid);
    // Entries are told apart by uid, and the first one with a given uid wins.
    if (keys.insert(key).second) {
      accounts.push_back({key, entry.pw_name, entry.pw_dir ? entry.pw_dir : "", entry.pw_uid});
    }
  };
  setpwent();
  while (const passwd* entry = getpwent()) {
    if (entry->pw_uid >= kFirstAccountUid && entry->pw_uid <= kLastAccountUid &&
        entry->pw_dir != nullptr && std::string_view(entry->pw_dir).starts_with(kAccountHomes)) {
      // getpwent may reuse its storage on the next call, so the strings are copied into an Account
      // right away.
      add(*entry);
    }
  }
  endpwent();
  // The current account is included even if its uid or home lies outside the ordinary range; if it
  // was already found, it is not added twice.
  if (const passwd* self = getpwuid(getuid()))
    add(*self);
  // Keys are compared as text, so "10000" comes before "2000"; what counts is an order that does
  // not depend on the account database.
  std::sort(accounts.begin(), accounts.end(),
            [](const Account& a, const Account& b) { return a.key < b.key; });
  return accounts;
}

MaintenanceLock::MaintenanceLock(const std::string& stateFolder) {
  const std::string path = Join(stateFolder, "maintenance.lock");
  // O_NOFOLLOW refuses a link in place of the lock file. O_CLOEXEC keeps the descriptor, and the
  // lock with it, from passing to programs started during the run.
  descriptor_ = open(path.c_str(), O_CREAT | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
  // LOCK_NB makes a second run fail at once instead of waiting. The descriptor is closed by hand
  // because the destructor does not run when the constructor throws.
  if (descriptor_ < 0 || flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    if (descriptor_ >= 0)
      close(descriptor_);
    Fail("另一个维护操作正在进行。");
  }
}

MaintenanceLock::~MaintenanceLock() {
  // Closing the descriptor releases the lock, also when the run ends in an exception.
  close(descriptor_);
}

}  // namespace tolvane::maintenance
