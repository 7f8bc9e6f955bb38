#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Quillan need, when missing.
# --tests: also what the tests and CI's checks use; --package: also what building the .deb uses.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin libgl-dev
  # The service draws its pictures of failed pages from the engine's printing.
  qt6-pdf-dev
  # Fonts close to the ones the window is laid out with (Arial, Courier New), and a fallback.
  fonts-liberation fonts-dejavu-core
  # "Help" opens the program's folder in the desktop's file browser.
  xdg-utils
  # The tests make a site's certificate of its own at run time.
  openssl
)
for argument in "$@"; do
  case "$argument" in
    # The format check, the syntax check of the page's scripts, and dpkg-shlibdeps for the package's
    # dependencies and lintian (the package is tested too); a one-node Slurm cluster that the test of
    # array jobs starts in a folder of its own.
    --tests) packages+=(clang-format nodejs dpkg-dev lintian slurm-wlm munge) ;;
    --package) packages+=(dpkg-dev) ;;
    *) echo "usage: $0 [--tests] [--package]" >&2; exit 64 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Without sudo, run this script as root (su -c $0), or have them installed with apt-get." >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
