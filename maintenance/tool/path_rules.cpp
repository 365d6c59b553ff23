/*
 * Brings paths into one standard spelling and answers or refuses questions about them. Absolute
 * and Inside work on text alone, so containment is meaningful only for paths already standardized,
 * while NoLinks, VolumeOnline and the queries at the end ask the file system. CheckRoot joins both
 * kinds for a data root: spelling first, then links and mounts, then the places that are refused
 * or allowed. Refusals leave through Fail, but Exists, Present and IsFolder turn any stat error
 * into false.
 */
#include "maintenance/tool/path_rules.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "maintenance/tool/maintenance_failure.h"

namespace tolvane::maintenance {
namespace {

// Empty pieces are dropped, so "//a///b/" gives "a" and "b". A missing slash is clamped to the
// path's length, which puts start one past the end and stops the loop.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    if (end > start)
      parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string workingFolder() {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      Fail("数据目录无效。");
    buffer.resize(buffer.size() * 2);
  }
  // Going through c_str() cuts the buffer at the terminating zero; returning the buffer itself
  // would keep its unused tail.
  return buffer.c_str();
}

// "\040" and the like in /proc/self/mountinfo.
std::string unescapeMountPath(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Needs three characters after the backslash: "My\040Disk" has octal 040, which is 32, a
    // space, and becomes "My Disk". Anything else is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string octal = field.substr(i + 1, 3);
      if (octal.size() == 3 &&
          std::all_of(octal.begin(), octal.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out.push_back(static_cast<char>(std::stoi(octal, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// The mount point is the fifth field; splitting at blanks works because blanks inside it are
// escaped. If the file cannot be read the list is empty, and VolumeOnline then refuses paths below
// the volume folders.
std::vector<std::string> mountPoints() {
  std::vector<std::string> points;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (fields >> id >> parent >> device >> root >> point) {
      points.push_back(unescapeMountPath(point));
    }
  }
  return points;
}

}  // namespace

std::string Absolute(std::string_view path) {
  std::string full;
  // Only the plain "~" is expanded; "~name" is taken as a relative name. The doubled slash that
  // "~/x" produces is dropped by components.
  if (path == "~" || path.starts_with("~/")) {
    full = platform::CurrentHomeFolder().string() + "/" + std::string(path.substr(1));
  } else if (path.starts_with("/")) {
    full = path;
  } else {
    full = workingFolder() + "/" + std::string(path);
  }
  std::vector<std::string> kept;
  for (auto& part : components(full)) {
    if (part == ".")
      continue;
    // Resolved on the text without looking at links, and never above the root: "/a/../../b"
    // becomes "/b".
    if (part == "..") {
      if (!kept.empty())
        kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string out;
  for (const auto& part : kept)
    out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string Join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // An empty folder counts as the root: "" and "a" give "/a".
  if (out.empty() || out.back() != '/')
    out += '/';
  out += name;
  return out;
}

std::string Parent(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return ".";
  if (slash == 0)
    return "/";
  return std::string(path.substr(0, slash));
}

std::string LastComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool Inside(std::string_view path, std::string_view folder) {
  if (path == folder)
    return true;
  // The general test below would look at path[1] for a slash, which fails for "/home", so the root
  // needs its own case.
  if (folder == "/")
    return path.starts_with("/");
  // The slash after the prefix keeps "/home/ab" from counting as inside "/home/a".
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

void NoLinks(std::string_view path) {
  std::string prefix;
  for (const auto& part : components(Absolute(path))) {
    prefix += "/" + part;
    struct stat info {};
    // lstat looks at the component itself; the ones before it have already been found not to be
    // links.
    if (lstat(prefix.c_str(), &info) != 0) {
      // Nothing can exist below a missing component, so the rest needs no check. Any other error
      // refuses, since a link could not be ruled out.
      if (errno == ENOENT)
        return;
      Fail("无法检查路径：" + prefix);
    }
    if (S_ISLNK(info.st_mode))
      Fail("Refusing symlink path: " + prefix);
  }
}

void VolumeOnline(std::string_view path) {
  const std::string absolute = Absolute(path);
  for (const std::string_view volumes : kVolumeRoots) {
    const std::string_view top = volumes.substr(0, volumes.size() - 1);  // "/media"
    if (!Inside(absolute, top) || absolute == top)
      continue;
    // The volume is the nearest mount point around the path; it must lie below the volumes'
    // folder itself, else the path is only an ordinary folder where a volume would be mounted.
    std::string nearest = "/";
    for (const auto& point : mountPoints()) {
      if (Inside(absolute, point) && point.size() > nearest.size())
        nearest = point;
    }
    // With "/media/u/disk" mounted, "/media/u/disk/x" has that as its nearest mount point and
    // passes. Without it the nearest is "/", and the refusal names "/media/u/disk".
    if (Inside(nearest, top) && nearest != top)
      return;
    const auto parts = components(absolute);
    // One component for "/media" plus two makes 3, and "/run/media" gives 4; the loop stops sooner
    // for a shorter path.
    const std::size_t depth = components(top).size() + 2;  // /media/<user>/<label>
    std::string folder;
    for (std::size_t i = 0; i < std::min(depth, parts.size()); ++i)
      folder += "/" + parts[i];
    Fail("卷未挂载：" + folder);
  }
}

void CheckRoot(const std::string& path, const platform::UserFolders& folders, bool test) {
  const std::string home = folders.home;
  // The root must already be in standard form, because the comparisons below are textual;
  // "/a/../b" or a trailing slash is refused.
  if (!path.starts_with("/") || Absolute(path) != path)
    Fail("数据目录无效。");
  NoLinks(path);
  VolumeOnline(path);
  if (test && !Inside(path, home))
    Fail("隔离测试目录超出测试根。");
  constexpr std::string_view refusal = "请选择用户目录或已挂载卷内的独立数据目录。";
  // The home, its ancestors, the shared base folders, and the tool's own folders.
  const std::filesystem::path shared[] = {folders.dataHome,        folders.configHome,
                                          folders.stateHome,       folders.cacheHome,
                                          folders.home / ".local", folders.programs.parent_path()};
  // The first test has its arguments reversed on purpose: it is true when the home equals the root
  // or lies below it. The shared folders are refused only as exact matches, so a folder inside one
  // may pass, while the state and programs folders are refused with everything below them.
  if (Inside(home, path) ||
      std::find(std::begin(shared), std::end(shared), path) != std::end(shared) ||
      Inside(path, folders.maintenanceState.string()) || Inside(path, folders.programs.string())) {
    Fail(refusal);
  }
  // kSharedFolder ends with a slash, so the shared folder itself does not match, only something
  // below it. A test root has already been confined to the home above.
  if (test || Inside(path, home) || path.starts_with(kSharedFolder))
    return;
  for (const std::string_view volumes : kVolumeRoots) {
    if (path.starts_with(volumes))
      return;
  }
  Fail(refusal);
}

bool Nonempty(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    // stat follows links, so a dangling link also counts as nothing there.
    if (errno == ENOENT)
      return false;
    Fail(std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode))
    Fail("请选择一个文件夹。");
  return !Children(path).empty();
}

std::vector<std::string> Children(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path.c_str()), closedir);
  if (!folder)
    Fail(std::strerror(errno));
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // the two apart.
  errno = 0;
  while (const dirent* entry = readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      names.emplace_back(name);
  }
  if (errno != 0)
    Fail(std::strerror(errno));
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

bool Present(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::uintmax_t TreeBytes(const std::string& path) {
  struct stat info {};
  // lstat keeps links from being followed, so a link adds 0 and cannot lead the recursion out of
  // the tree or into a loop. A subfolder that cannot be listed fails through Children instead of
  // giving a partial sum.
  if (lstat(path.c_str(), &info) != 0)
    return 0;
  if (!S_ISDIR(info.st_mode))
    return S_ISREG(info.st_mode) ? static_cast<std::uintmax_t>(info.st_size) : 0;
  std::uintmax_t bytes = 0;
  for (const auto& name : Children(path))
    bytes += TreeBytes(Join(path, name));
  return bytes;
}

}  // namespace tolvane::maintenance
