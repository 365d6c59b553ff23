#pragma once

#include <filesystem>

#include "tests/support/temporary_folder.h"

namespace tolvane::catalog::testing {

using TemporaryFolder = test_support::TemporaryFolder;

}  // namespace tolvane::catalog::testing
