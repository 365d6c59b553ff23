#pragma once

// The program's command line: options count only as whole arguments, alone (or "--uri" and
// "--prepare-data" with exactly one value). Anything else is unsupported and starts nothing.

#include <optional>
#include <string>
#include <vector>

#include "frontend/urls/desktop_request.h"

namespace tolvane::app {

// Exit statuses of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitBuiltinFailure = 1;  // a built-in table or a folder action failed
inline constexpr int kExitNoServer = 2;
inline constexpr int kExitControllerMismatch = 3;
inline constexpr int kExitResourcesFailed = 4;
inline constexpr int kExitDataFailure = 5;  // data directory, receipt or catalog
inline constexpr int kExitUnsupported = 64;

enum class ProgramMode {
  kService,           // no argument
  kHelp,              // --help
  kPrepareData,       // --prepare-data FOLDER
  kURL,               // --uri URL
  kSettings,          // --settings
  kSupport,           // --support
  kManual,            // --manual, --show-help
  kVerifyResources,   // --verify-resources
  kVerifyController,  // --verify-controller
  kUnsupported,
};

struct CommandLine {
  ProgramMode mode = ProgramMode::kUnsupported;
  std::optional<frontend::DesktopRequest> request;  // kURL
  std::string url;                                  // kURL: the URL as given
  std::string folder;                               // kPrepareData
};

// `arguments` excludes the program name. "--uri" whose value gives no request is unsupported.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The management URL a running copy of the program serves in place of this one: the URL of
// "--uri" (but not a global folder action, which opens its folder at once) and the manual's
// URL for "--manual" and "--show-help"; nothing for any other mode.
std::optional<std::string> ForwardedURL(const CommandLine& line);

// Written to standard output by "--help".
extern const char kHelpText[];
// Written to standard error for unsupported arguments.
extern const char kUnsupportedArgumentsText[];

}  // namespace tolvane::app
