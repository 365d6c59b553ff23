#include "maintenance/tool/cpu_backends.h"

#include <dlfcn.h>

#include <algorithm>

#include "maintenance/tool/bundle_manifest.h"
#include "maintenance/tool/path_rules.h"

namespace tolvane::maintenance {
namespace {

constexpr std::string_view kPrefix = "libggml-cpu-";
constexpr std::string_view kSuffix = ".so";

// The library's own "ggml_backend_score", as the inference library's loader asks it.
int scoreOf(const std::string& library) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    return 0;
  using Score = int (*)();
  const auto score = reinterpret_cast<Score>(dlsym(handle, "ggml_backend_score"));
  const int result = score != nullptr ? std::max(score(), 0) : 0;
  dlclose(handle);
  return result;
}

}  // namespace

std::vector<CpuBackend> CpuBackends(const std::string& folder) {
  std::vector<CpuBackend> backends;
  if (!IsFolder(folder))
    return backends;
  for (const auto& name : Children(folder)) {
    if (name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
        name.ends_with(kSuffix)) {
      backends.push_back({name, scoreOf(Join(folder, name))});
    }
  }
  return backends;
}

std::vector<std::string> CpuBackendsToOmit(const std::vector<CpuBackend>& backends) {
  const CpuBackend* best = nullptr;
  const CpuBackend* least = nullptr;
  for (const auto& backend : backends) {
    if (backend.score <= 0)
      continue;
    if (best == nullptr || backend.score > best->score)
      best = &backend;
    if (least == nullptr || backend.score < least->score)
      least = &backend;
  }
  std::vector<std::string> omitted;
  if (best == nullptr)
    return omitted;
  for (const auto& backend : backends) {
    if (&backend != best && &backend != least)
      omitted.push_back(backend.name);
  }
  return omitted;
}

void KeepCpuBackendsForThisProcessor(const std::string& program) {
  std::vector<std::string> relatives;
  for (const auto& name : CpuBackendsToOmit(CpuBackends(Join(program, kFrameworksFolder))))
    relatives.push_back(Join(kFrameworksFolder, name));
  if (!relatives.empty())
    OmitFromBundle(program, relatives);
}

LoadedCpuBackend CpuBackendOf(const std::string& program) {
  LoadedCpuBackend loaded;
  int best = 0;
  for (const auto& backend : CpuBackends(Join(program, kFrameworksFolder))) {
    loaded.chosenHere = loaded.chosenHere && backend.score > 0;
    if (backend.score > best) {
      best = backend.score;
      loaded.name = backend.name;
    }
  }
  return loaded;
}

}  // namespace tolvane::maintenance
