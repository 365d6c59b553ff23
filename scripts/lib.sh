# Shared by scripts/test, scripts/run and scripts/bench: installs what is missing and builds.
# shellcheck shell=bash
set -euo pipefail

TOLVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Tests run by the superuser do their unprivileged parts as "nobody", who must reach the build
# folder (the maintenance tool keeps its test homes inside it). A checkout only the superuser can
# enter, as one in /root, builds in a folder of its own under /var/tmp instead of build/.
# A preset other than "release" (TOLVANE_PRESET=asan, tsan) builds in a folder of its own beside it.
default_build_folder() {
  local suffix=""
  [ "${TOLVANE_PRESET:-release}" != release ] && suffix="-$TOLVANE_PRESET"
  if [ "$(id -u)" -eq 0 ] &&
    ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$TOLVANE_ROOT" 2>/dev/null; then
    echo "/var/tmp/tolvane-build-$(printf '%s' "$TOLVANE_ROOT" | sha256sum | cut -c1-16)$suffix"
  else
    echo "$TOLVANE_ROOT/build$suffix"
  fi
}
TOLVANE_BUILD="${TOLVANE_BUILD:-$(default_build_folder)}"
TOLVANE_NPM="$TOLVANE_ROOT/.deps/npm"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Debian packages from scripts/debian-packages.txt that are not installed yet.
missing_debian_packages() {
  local pkg command
  while read -r pkg; do
    [ -z "$pkg" ] && continue
    # "package:command" counts as present when the command is on PATH (Node.js may come from
    # elsewhere than Debian, and Debian's npm then cannot be installed beside it).
    command=""
    if [[ "$pkg" == *:* ]]; then
      command="${pkg#*:}"
      pkg="${pkg%%:*}"
    fi
    if [ -n "$command" ] && command -v "$command" >/dev/null 2>&1; then
      continue
    fi
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$pkg"
    fi
  done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$TOLVANE_ROOT/scripts/debian-packages.txt")
}

install_debian_packages() {
  local missing
  missing="$(missing_debian_packages | tr '\n' ' ')"
  [ -z "${missing// /}" ] && return 0
  echo "Installing Debian packages: $missing" >&2
  as_root apt-get update -qq
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# npm's name for this processor, substituted for "{arch}" in scripts/npm-packages.txt.
npm_arch() {
  case "$(uname -m)" in
    x86_64 | amd64) echo x64 ;;
    aarch64 | arm64) echo arm64 ;;
    *) uname -m ;;
  esac
}

install_npm_packages() {
  local alias spec name version want=() arch
  arch="$(npm_arch)"
  while read -r alias spec; do
    [ -z "$alias" ] && continue
    alias="${alias//\{arch\}/$arch}"
    spec="${spec//\{arch\}/$arch}"
    name="${spec%@*}"
    version="${spec##*@}"
    if ! grep -qs "\"version\": \"$version\"" "$TOLVANE_NPM/node_modules/$alias/package.json"; then
      want+=("$alias@npm:$name@$version")
    fi
  done < <(sed -e 's/#.*//' "$TOLVANE_ROOT/scripts/npm-packages.txt")
  [ "${#want[@]}" -eq 0 ] && return 0
  echo "Installing npm packages: ${want[*]}" >&2
  mkdir -p "$TOLVANE_NPM"
  [ -f "$TOLVANE_NPM/package.json" ] || echo '{"name":"tolvane-deps","private":true}' >"$TOLVANE_NPM/package.json"
  (cd "$TOLVANE_NPM" && npm install --ignore-scripts --omit=optional --no-audit --no-fund --silent "${want[@]}")
}

install_dependencies() {
  install_debian_packages
  install_npm_packages
}

build_jobs() {
  local n
  n="$(nproc)"
  echo "${TOLVANE_JOBS:-$n}"
}

configure_and_build() {
  local preset="${TOLVANE_PRESET:-release}"
  if [[ "$TOLVANE_BUILD" == /var/tmp/tolvane-build-* ]]; then
    echo "Build folder: $TOLVANE_BUILD" >&2
    # A folder in a shared place is used only when it is the superuser's own, and not a link.
    [ -d "$TOLVANE_BUILD" ] || mkdir -m 0755 "$TOLVANE_BUILD"
    if [ -L "$TOLVANE_BUILD" ] || [ ! -O "$TOLVANE_BUILD" ]; then
      echo "$TOLVANE_BUILD belongs to another account; set TOLVANE_BUILD" >&2
      return 1
    fi
  fi
  if [ ! -f "$TOLVANE_BUILD/build.ninja" ]; then
    cmake --preset "$preset" -S "$TOLVANE_ROOT" -B "$TOLVANE_BUILD"
  fi
  cmake --build "$TOLVANE_BUILD" -j "$(build_jobs)" "$@"
}

# Appends the tests that failed in the last ctest run of build folder $1 to the file
# TOLVANE_FAILURE_SUMMARY names, so the end of a long run says which they were.
note_failed_tests() {
  local failed="$1/Testing/Temporary/LastTestsFailed.log"
  [ -n "${TOLVANE_FAILURE_SUMMARY:-}" ] && [ -s "$failed" ] || return 0
  sed "s|^|$(basename "$1"): |" "$failed" >>"$TOLVANE_FAILURE_SUMMARY"
}
