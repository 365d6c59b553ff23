/*
 * Drives librime through its C API as one session on one schema. The constructor writes the schema
 * list, compiles the data while timing it, then opens the session that all later calls use.
 * KeyToPage() feeds a letter and counts the page, TakeCommit() and FirstCandidate() copy text out
 * of librime, and Clear() drops the composition between codes. The destructor ends the session
 * before it shuts the library down.
 */
#include "bench/table/rime_table_engine.h"

#include <rime_api.h>

#include <fstream>
#include <stdexcept>

#include "bench/table/bench_measures.h"

namespace tolvane::bench {

namespace {

RimeApi& Api() {
  static RimeApi* api = rime_get_api();
  return *api;
}

// Only the measured schema is deployed, not every schema of the shared data.
void WriteSchemaList(const std::filesystem::path& userFolder, const std::string& schema) {
  std::filesystem::create_directories(userFolder);
  std::ofstream out(userFolder / "default.custom.yaml");
  out << "patch:\n  schema_list:\n    - schema: " << schema << "\n";
  // Flushing brings a write error to light here, before the deployment reads the file.
  if (!out.flush()) {
    throw std::runtime_error("Cannot write the Rime schema list");
  }
}

}  // namespace

RimeTableEngine::RimeTableEngine(const std::filesystem::path& sharedFolder,
                                 const std::filesystem::path& userFolder, const std::string& schema)
    : shared_(sharedFolder.string()),
      user_(userFolder.string()),
      logs_((userFolder / "logs").string()),
      prebuilt_((userFolder / "prebuilt").string()) {
  // Must come before maintenance starts, which takes the schemas to build from this list.
  WriteSchemaList(userFolder, schema);
  std::filesystem::create_directories(logs_);
  std::filesystem::create_directories(prebuilt_);
  RimeTraits traits{};
  // Records the size of the struct, by which librime tells which fields the caller knows. The
  // context and commit structs below need it too.
  RIME_STRUCT_INIT(RimeTraits, traits);
  traits.shared_data_dir = shared_.c_str();
  traits.user_data_dir = user_.c_str();
  traits.distribution_name = "Tolvane benchmark";
  traits.distribution_code_name = "tolvane-bench";
  traits.distribution_version = "1";
  traits.app_name = "rime.tolvane-bench";
  traits.min_log_level = 3;
  traits.log_dir = logs_.c_str();
  // An empty prebuilt folder: the shared data's prebuilt binaries would make the deploy a copy.
  traits.prebuilt_data_dir = prebuilt_.c_str();
  Api().setup(&traits);
  Stopwatch deploy;
  Api().initialize(&traits);
  if (!Api().start_maintenance(True)) {
    Api().finalize();
    throw std::runtime_error("Rime maintenance did not start");
  }
  // Maintenance runs on a thread of librime's own. Without the join the time would leave out the
  // compiling, and the schema might not be ready to select.
  Api().join_maintenance_thread();
  deploySeconds_ = deploy.Seconds();
  session_ = Api().create_session();
  if (session_ == 0 || !Api().select_schema(session_, schema.c_str())) {
    // The destructor does not run when a constructor throws, so librime is shut down here.
    Api().finalize();
    throw std::runtime_error("Rime schema is not available");
  }
}

RimeTableEngine::~RimeTableEngine() {
  Api().destroy_session(session_);
  Api().finalize();
}

int RimeTableEngine::KeyToPage(char letter) {
  // A plain letter's key code equals its ASCII value; the 0 means no modifier is held.
  Api().process_key(session_, letter, 0);
  RimeContext context{};
  RIME_STRUCT_INIT(RimeContext, context);
  int shown = 0;
  if (Api().get_context(session_, &context)) {
    shown = context.menu.num_candidates;
    // librime allocates what the context points to, so each successful get is paired with a free,
    // after the needed values are copied.
    Api().free_context(&context);
  }
  return shown;
}

std::string RimeTableEngine::TakeCommit() {
  RimeCommit commit{};
  RIME_STRUCT_INIT(RimeCommit, commit);
  std::string text;
  // Fails when nothing was committed, which leaves the text empty and nothing to free.
  if (Api().get_commit(session_, &commit)) {
    text = commit.text != nullptr ? commit.text : "";
    Api().free_commit(&commit);
  }
  return text;
}

std::string RimeTableEngine::FirstCandidate() {
  RimeContext context{};
  RIME_STRUCT_INIT(RimeContext, context);
  std::string text;
  if (Api().get_context(session_, &context)) {
    if (context.menu.num_candidates > 0 && context.menu.candidates[0].text != nullptr)
      text = context.menu.candidates[0].text;
    Api().free_context(&context);
  }
  return text;
}

void RimeTableEngine::Clear() {
  Api().clear_composition(session_);
}

}  // namespace tolvane::bench
