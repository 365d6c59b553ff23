#pragma once

// A bundle's digest manifest, "Contents/bundle-manifest.json": every regular file and folder of
// the bundle (nested bundles included) with its SHA-256 and the owner-execute bit. Verification
// is deep and strict: every listed item must be there unchanged, nothing unlisted may exist, and
// no symbolic link or special file is allowed. It proves the bundle is intact and complete, NOT
// who made it: anyone can write a matching manifest. It guards against damaged, truncated or
// partly replaced packages, not against a forged one.

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::maintenance {

inline constexpr std::string_view kBundleManifestPath = "Contents/bundle-manifest.json";

// Writes the manifest of the bundle's current contents.
void WriteBundleManifest(const std::string& bundle);

// Throws std::runtime_error with the first difference found.
void VerifyBundleManifest(const std::string& bundle);

// Deletes listed files of a verified bundle and their entries, noting them under "omitted" so
// that the bundle verifies as the smaller whole it now is (putting one back is an added file).
// A path that the manifest does not list as a file is refused before anything changes.
void OmitFromBundle(const std::string& bundle, const std::vector<std::string>& relatives);

}  // namespace tolvane::maintenance
