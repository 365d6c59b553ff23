#pragma once

// Checking the installer package the user picked: a SquashFS disk image is unpacked into a
// private folder ("tolvane-" and a UUID in the temporary folder, mode 0700) and searched for the
// installer of the wizard's component; an installer bundle is taken as it is. The candidate's
// digest manifest is then verified deep and strict. That proves the package intact and complete,
// not who made it. Runs off the main thread; touches nothing but the file system.

#include <functional>
#include <string>

namespace tolvane::maintenance::wizard {

struct PackageCheck {
  std::string source;  // the verified installer bundle, empty on failure
  std::string mount;   // the unpacked image folder this check owns, or empty
  std::string error;   // the failure's text, or empty
};

// `productName` goes into "请选择%@的安装包。".
PackageCheck CheckPackage(const std::string& path, const std::string& kind,
                          const std::string& productName);
using PackageChecker = std::function<PackageCheck(const std::string& path, const std::string& kind,
                                                  const std::string& productName)>;

// Removes an unpacked image folder made by CheckPackage; nothing for an empty path or a folder
// that is not one of ours.
void ReleaseMount(const std::string& folder);

// The "component" of the bundle's "Contents/Resources/Payload/Package.plist", or empty.
std::string PayloadComponent(const std::string& bundle);

}  // namespace tolvane::maintenance::wizard
