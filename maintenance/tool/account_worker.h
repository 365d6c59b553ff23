#pragma once

// Work for the other accounts of a whole-machine clean. The tool never touches another
// account's files with its own rights and never runs its logic as the superuser: it copies
// itself into a private folder, proves the copy by its SHA-256, and has the administrator
// authorise running that copy as the account (pkexec with an argument vector, never a shell
// line). The copy runs the ordinary per-account clean and prints the account's report.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "maintenance/tool/maintenance_services.h"

namespace tolvane::maintenance {

inline constexpr const char* kPrivilegeLauncher = "/usr/bin/pkexec";

// Runs a proven copy of `tool` (empty: the running tool) as `account` with "component" +
// `arguments` through `launcher`, which is called as: launcher --user NAME COPY component
// ARGUMENTS... The copy is removed afterwards, whatever the outcome. Returns the worker's report;
// "管理员授权已取消。" when the authorisation was dismissed, the worker's own message when it
// failed, "其他账户维护工具返回无效结果。" when it printed no JSON dictionary.
Json RunAsAccount(const Account& account, const std::vector<std::string>& arguments,
                  const std::string& launcher = kPrivilegeLauncher, const std::string& tool = {});

// Whether a process of this machine (one whose executable can be read) runs `executable`;
// "无法检查其他会话的进程。" when the process list cannot be read.
bool OfflineProcess(const std::string& executable);

}  // namespace tolvane::maintenance
