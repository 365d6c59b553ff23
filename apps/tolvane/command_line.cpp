/*
 * Turns the argument list into one CommandLine and picks the URL that a running copy could serve
 * instead. The mode starts as kUnsupported and changes only on a match, so unrecognised input
 * needs no branch of its own.
 */
#include "apps/tolvane/command_line.h"

#include <array>
#include <string_view>
#include <utility>

namespace tolvane::app {

const char kHelpText[] =
    "Tolvane (栖桐输入法)\n"
    "  --uri URL           Open a supported tolvane management URL\n"
    "  --settings          Open settings\n"
    "  --support           Open skin resources / author support\n"
    "  --manual, --show-help Open the input method manual\n"
    "  --verify-resources  Verify bundled schemas/model\n"
    "  --verify-controller Verify controller declaration\n"
    "No arguments: run the IBus input-method service.\n";

const char kUnsupportedArgumentsText[] =
    "Tolvane: unsupported arguments; use --help. No input-method service started.\n";

namespace {

// The size must equal the number of entries. A spare pair would hold an empty option and kService,
// the enum's zero value, so a lone empty argument would start the service.
constexpr std::array<std::pair<std::string_view, ProgramMode>, 7> kLoneOptions{{
    {"--help", ProgramMode::kHelp},
    {"--settings", ProgramMode::kSettings},
    {"--support", ProgramMode::kSupport},
    {"--manual", ProgramMode::kManual},
    {"--show-help", ProgramMode::kManual},
    {"--verify-resources", ProgramMode::kVerifyResources},
    {"--verify-controller", ProgramMode::kVerifyController},
}};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  if (arguments.empty()) {
    line.mode = ProgramMode::kService;
  } else if (arguments.size() == 1) {
    // "--uri" and "--prepare-data" are not in the table, so either one without its value stays
    // unsupported.
    for (const auto& [option, mode] : kLoneOptions)
      if (arguments[0] == option)
        line.mode = mode;
  } else if (arguments.size() == 2 && arguments[0] == "--uri") {
    // The mode becomes kURL only together with a request, which is why ForwardedURL can
    // dereference line.request without testing it.
    line.request = frontend::TLDesktopRequestForURL(arguments[1]);
    if (line.request) {
      line.mode = ProgramMode::kURL;
      line.url = arguments[1];
    }
  } else if (arguments.size() == 2 && arguments[0] == "--prepare-data") {
    line.mode = ProgramMode::kPrepareData;
    line.folder = arguments[1];
  }
  return line;
}

std::optional<std::string> ForwardedURL(const CommandLine& line) {
  if (line.mode == ProgramMode::kManual)
    return std::string(frontend::kManagementScheme) + "manual/";
  if (line.mode == ProgramMode::kURL && !frontend::TLIsGlobalFolderAction(line.request->action))
    return line.url;
  return std::nullopt;
}

}  // namespace tolvane::app
