#!/usr/bin/env bash
# Installs the Debian packages Orvane builds and tests with, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-svg-dev qt6-translations-l10n
  libgl-dev libx11-dev libsystemd-dev libdbus-1-dev dbus-daemon dbus-bin xvfb xauth fonts-ipafont-gothic
  clang libclang-rt-14-dev poppler-utils python3-numpy python3-dbus
  file man-db shared-mime-info desktop-file-utils appstream lintian
  libtirpc-dev rpcbind python3-pyvisa python3-pyvisa-py lxi-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else
    echo "Missing packages and not root: ${missing[*]}" >&2; exit 1
  fi
else SUDO=; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
