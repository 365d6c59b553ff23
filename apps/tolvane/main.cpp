// Tolvane: the input-method service, its window modes, management URLs and self-checks.

#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/tolvane/command_line.h"
#include "apps/tolvane/program_services.h"
#include "apps/tolvane/start_up.h"
#include "apps/tolvane/verification.h"
#include "apps/tolvane/window_mode.h"
#include "catalog/data_directory/data_directory_preparation.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "core/learning/sentence_learning_worker.h"
#include "fonts/resolution/font_resolution.h"
#include "frontend/urls/install_receipt.h"
#include "frontend/urls/management_urls.h"
#include "frontend/urls/settings_port.h"
#include "maintenance/tool/earlier_layout.h"
#include "platform/bundle.h"
#include "platform/exit_wait.h"
#include "platform/input_method_server.h"
#include "platform/main_loop.h"
#include "platform/random_uuid.h"
#include "platform/service_keeper.h"
#include "platform/system_log.h"
#include "platform/user_folders.h"
#include "rime/rime_bridge.h"
#include "sentence_host/freed_memory.h"
#include "skins/library/skin_library.h"
#include "user_words/adjustment_writer.h"

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;

int prepareData(const fs::path& resources, const std::string& folder) {
  platform::Error error;
  if (catalog::TLPrepareDataDirectory(resources, fs::path(folder) / "config.txt", &error))
    return kExitSuccess;
  platform::LogToSystem(error.message);
  return kExitDataFailure;
}

// A global folder action runs before anything reads receipts or the data directory.
int openGlobalFolder(const std::string& action) {
  platform::Error error;
  if (frontend::TLOpenDesktopFolder(action, std::nullopt, &error))
    return kExitSuccess;
  platform::LogToSystem("无法打开目录：" + (error.message.empty() ? "文件管理器" : error.message));
  return kExitBuiltinFailure;
}

void configureSkinLibrary(const fs::path& resources) {
  skin::TLConfigureSkinLibrary({
      .bundleResources = [resources] { return resources; },
      .dataRoot = [] { return frontend::TLActiveDataRoot(); },
      .newUuid = [] { return platform::RandomUuidString(); },
      .displayOrder = {},
  });
}

// How long the program's end waits for queued work; what is still queued then is lost, as it
// would be in a kill.
constexpr std::chrono::seconds kExitDrainBound{5};

// Once the catalog exists, preparations and the Rime deployment run on worker threads that
// live as long as the process; the program then ends without unwinding what they still use,
// once the teardown queued for exit has run and the learning and user words queued for the disk
// are written.
[[noreturn]] void endProcess(int status) {
  const auto deadline = std::chrono::steady_clock::now() + kExitDrainBound;
  platform::AwaitBlocksAwaitedAtExit(deadline);
  core::SentenceLearningWorker::DrainAll(deadline);
  user_words::WaitForQueuedWrites(deadline);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

bool openDisplay(int& argc, char**& argv) {
  // Nothing here draws with OpenGL; without this GTK loads the GL driver (tens of MiB resident)
  // only to choose window visuals. A value the user set is kept.
  setenv("GDK_GL", "disable", 0);
  if (!gtk_init_check(&argc, &argv))
    return false;
  Gtk::Main::init_gtkmm_internals();
  return true;
}

// `reclaim`: this process replaces one that died while it was the desktop's engine.
int runService(const fs::path& resources, const fs::path& dataRoot, bool reclaim) {
  rime::TLStartRime(resources / "Rime", dataRoot / "码表/Rime");
  platform::InputMethodServerConfiguration configuration;
  configuration.executable = platform::ExecutablePath().string();
  configuration.icon = (resources / "Icons/tolvane.svg").string();
  configuration.repairRegistration = true;
  configuration.selectAsCurrent = reclaim;
  std::unique_ptr<platform::InputMethodServer> server;
  try {
    server = platform::InputMethodServer::Start(configuration, ControllerFactory());
  } catch (const platform::InputMethodServerUnavailable& failure) {
    platform::LogToSystem(std::string("Tolvane: no input-method server: ") + failure.what());
    return kExitNoServer;
  }
  platform::RunMainLoop();
  return kExitSuccess;
}

// Help and arguments the program does not take are answered before anything starts.
std::optional<int> answerAtOnce(const CommandLine& line) {
  if (line.mode == ProgramMode::kUnsupported) {
    std::fputs(kUnsupportedArgumentsText, stderr);
    return kExitUnsupported;
  }
  if (line.mode == ProgramMode::kHelp) {
    std::fputs(kHelpText, stdout);
    return kExitSuccess;
  }
  return std::nullopt;
}

// The modes that need no catalog; for the others, the earlier layout is moved and the skin
// library configured.
std::optional<int> runWithoutCatalog(const CommandLine& line, const fs::path& resources) {
  if (line.mode == ProgramMode::kPrepareData)
    return prepareData(resources, line.folder);
  // An installation of the earlier layout is moved before anything looks for its files.
  if (std::getenv(frontend::kTestConfigVariable) == nullptr)
    maintenance::MoveEarlierLayout(platform::CurrentUserFolders(), true);
  configureSkinLibrary(resources);
  if (line.mode == ProgramMode::kURL && frontend::TLIsGlobalFolderAction(line.request->action))
    return openGlobalFolder(line.request->action);
  if (line.mode == ProgramMode::kVerifyController)
    return VerifyController(resources);
  if (line.mode == ProgramMode::kVerifyResources)
    return VerifyResources(resources);
  return std::nullopt;
}

// Whether a running copy took the request: the settings, any other URL and the manual go to it,
// as one program serves them all.
bool forwardedToRunningCopy(const CommandLine& line, const std::string& requestKey) {
  const bool settingsRequest =
      line.mode == ProgramMode::kSettings ||
      (line.mode == ProgramMode::kURL && line.request->action == "settings");
  if (settingsRequest && frontend::ForwardSettingsToService(requestKey))
    return true;
  const std::optional<std::string> url = ForwardedURL(line);
  return url && frontend::ForwardURLToService(requestKey, *url);
}

// The data folder, the catalog, the display and the settings port, then the service or the
// window mode until the process ends; answers only a data folder that cannot be prepared.
int runProgram(int& argc, char**& argv, const CommandLine& line, const fs::path& resources,
               const fs::path& configuration, const std::string& requestKey,
               const platform::KeptService& kept) {
  const fs::path dataRoot = configuration.parent_path();
  const bool service = line.mode == ProgramMode::kService;
  if (const auto failed = PrepareDataDirectory(resources, configuration))
    return *failed;
  if (const auto failed = CreateCatalog(resources, configuration, service))
    endProcess(*failed);
  if (!service)
    rime::TLReadStandaloneRimeSources(resources / "Rime", dataRoot / "码表/Rime");
  fonts::TLConfigureBundledFonts(dataRoot / "字体");

  if (!openDisplay(argc, argv)) {
    platform::LogToSystem("Tolvane: no display to show the input method's windows");
    endProcess(service ? kExitNoServer : kExitBuiltinFailure);
  }
  // The desktop hands opened "tolvane://" URLs to a new copy of the program as --uri.
  InstallDesktopServices();
  std::string portError;
  const auto port = frontend::TLOpenSettingsPort(requestKey, SettingsPortServices(), &portError);
  if (!port)
    platform::LogToSystem("Tolvane: settings port unavailable: " + portError);
  endProcess(service ? runService(resources, dataRoot, kept.restarted && kept.predecessorServed)
                     : RunWindowMode(line));
}

int run(int argc, char** argv) {
  // What the program creates holds or describes the user's typing, the Rime engine's own files
  // among it: readable by the user alone, wherever the data folder is.
  ::umask(077);
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto answered = answerAtOnce(line))
    return *answered;
  if (line.mode == ProgramMode::kService) {
    platform::InputMethodServer::PrepareProcess();
    platform::CopySystemLogToStandardError();
  }
  // The service runs in a child of a keeper that starts it again should it die; before any
  // thread starts.
  const platform::KeptService kept =
      line.mode == ProgramMode::kService ? platform::KeepServiceAlive() : platform::KeptService{};
  // A request to end that arrives while the program starts ends it once started, after the
  // waits of its ordinary end.
  platform::QuitMainLoopOnTermination();
  const fs::path resources = platform::BundleResourcesPath();
  if (const auto done = runWithoutCatalog(line, resources))
    return *done;

  const fs::path configuration = frontend::TLActiveConfiguration();
  if (const auto failed = CheckInstallReceipts(configuration))
    return *failed;
  const std::string requestKey = frontend::TLSettingsRequestKey(configuration);
  if (forwardedToRunningCopy(line, requestKey))
    return kExitSuccess;
  return runProgram(argc, argv, line, resources, configuration, requestKey, kept);
}

}  // namespace
}  // namespace tolvane::app

int main(int argc, char** argv) {
  tolvane::sentence_host::TLBoundAllocatorArenas();
  return tolvane::app::run(argc, argv);
}
