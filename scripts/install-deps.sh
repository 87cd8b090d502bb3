#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Quiet and fast when everything is already there: apt-get runs only for missing packages.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  binutils
  libiberty-dev  # objdump's demangler, which brisel-make-result can stop once a name grows too long
  libwxgtk3.2-dev
  libboost-dev
  libtbb-dev
  libsqlite3-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev
  xvfb xauth
  libx11-dev     # Xlib: the windowed tests' main holds the X display while the test process runs
  libxml2-utils  # xmllint: the export tests read the saved HTML back through a strict parser
  bindfs         # a FUSE view of a folder: the make-result tests write through one, whose locks the folder does not see
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
