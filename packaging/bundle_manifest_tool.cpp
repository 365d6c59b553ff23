// Writes the digest manifest of each bundle named on the command line, innermost first as given.

#include <cstdio>
#include <exception>

#include "maintenance/tool/bundle_manifest.h"

int main(int argc, char** argv) {
  try {
    for (int i = 1; i < argc; ++i)
      tolvane::maintenance::WriteBundleManifest(argv[i]);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bundle manifest: %s\n", error.what());
    return 1;
  }
}
