// An install keeps the CPU back end the inference library itself would load on this processor
// and the least demanding one; the program then loads the same back end as from the full set.

#include "maintenance/tool/cpu_backends.h"

#include <dlfcn.h>
#include <ggml-backend.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "maintenance/tool/bundle_manifest.h"
#include "maintenance_fixture.h"

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltFrameworks = fs::path(TOLVANE_BUNDLE_RESOURCES).parent_path() / "Frameworks";

TEST(CpuBackendsTest, TheBestAndTheLeastDemandingAreKept) {
  using List = std::vector<std::string>;
  const struct {
    const char* name;
    std::vector<CpuBackend> backends;
    List omitted;
  } cases[] = {
      {"none", {}, {}},
      {"none runs: all kept", {{"a", 0}, {"b", 0}}, {}},
      {"one runs", {{"a", 0}, {"b", 5}, {"c", 0}}, {"a", "c"}},
      {"a ladder",
       {{"avx", 17}, {"avx2", 61}, {"avx512", 0}, {"base", 1}, {"sse", 5}},
       {"avx", "avx512", "sse"}},
      {"a tie keeps the first", {{"a", 3}, {"b", 3}}, {"b"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CpuBackendsToOmit(c.backends), c.omitted) << c.name;
}

// The CPU back end the inference library loads from `folder`, asked in a child process: the
// library that holds the registered back end's functions.
std::string LoadedFrom(const fs::path& folder) {
  const test::Outcome loaded = test::AsUser([&] {
    ggml_backend_load_all_from_path(folder.c_str());
    ggml_backend_reg_t cpu = ggml_backend_reg_by_name("CPU");
    void* function = cpu != nullptr
                         ? ggml_backend_reg_get_proc_address(cpu, "ggml_backend_get_features")
                         : nullptr;
    Dl_info info{};
    if (function == nullptr || dladdr(function, &info) == 0 || info.dli_fname == nullptr)
      return test::Json("");
    return test::Json(fs::path(info.dli_fname).filename().string());
  });
  EXPECT_TRUE(loaded.ok) << loaded.error;
  return loaded.ok ? loaded.report.get<std::string>() : std::string();
}

TEST(CpuBackendsTest, TheProgramLoadsTheSameBackEndFromWhatAnInstallKeeps) {
  test::TestHome home;
  const std::string program = home / "Tolvane.app";
  test::MakeProgram(program, "1.0");
  const fs::path frameworks = fs::path(program) / kFrameworksFolder;
  fs::copy(kBuiltFrameworks, frameworks, fs::copy_options::recursive);
  WriteBundleManifest(program);
  const std::vector<CpuBackend> all = CpuBackends(frameworks);
  ASSERT_GE(all.size(), 2u);
  home.handOver();
  const std::string chosen = LoadedFrom(frameworks);
  ASSERT_FALSE(chosen.empty());

  KeepCpuBackendsForThisProcessor(program);
  VerifyBundleManifest(program);
  const std::vector<CpuBackend> kept = CpuBackends(frameworks);
  int least = 0;
  for (const auto& backend : all) {
    if (backend.score > 0 && (least == 0 || backend.score < least))
      least = backend.score;
  }
  ASSERT_FALSE(kept.empty());
  EXPECT_LE(kept.size(), 2u);
  EXPECT_TRUE(
      std::any_of(kept.begin(), kept.end(), [&](const auto& b) { return b.score == least; }));
  EXPECT_EQ(LoadedFrom(frameworks), chosen);
  EXPECT_EQ(CpuBackendOf(program).name, chosen);
  EXPECT_TRUE(CpuBackendOf(program).chosenHere);

  // The home on another machine, whose processor cannot run one of the back ends kept.
  fs::copy_file(TOLVANE_FOREIGN_CPU_BACKEND, frameworks / "libggml-cpu-later.so");
  const LoadedCpuBackend moved = CpuBackendOf(program);
  EXPECT_EQ(moved.name, chosen);
  EXPECT_FALSE(moved.chosenHere);
}

}  // namespace
}  // namespace tolvane::maintenance
