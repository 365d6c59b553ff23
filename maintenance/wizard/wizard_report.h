#pragma once

// Reading the maintenance tool's JSON report in the wizard: the counts of the plan's inventory,
// whether a clean found anything or left something uncertain, and the multi-line summary shown
// behind "查看详情". Every key is optional; a missing or mistyped value reads as absent.

#include <string>
#include <string_view>

#include "maintenance/wizard/json_fields.h"

namespace tolvane::maintenance::wizard {

// "基础包", "基础包和整句扩展" or "整句扩展" for "base", "both" and anything else.
std::string ComponentLabel(std::string_view component);
// "整台电脑" for "all", else "当前用户".
std::string ScopeLabel(std::string_view scope);

// Entries of the report's "inventory" list `key`, plus those of every account report, recursively.
std::size_t Count(const Json& report, std::string_view key);
// Something to remove or purge, a residue of the input source, or an account report with targets.
bool HasTargets(const Json& report);
// Partial, failed, unowned shared copies or unconfirmed locations.
bool Incomplete(const Json& report);
// The lines of the report joined by line feeds, account reports nested in ascending key order.
std::string Summary(const Json& report);

}  // namespace tolvane::maintenance::wizard
