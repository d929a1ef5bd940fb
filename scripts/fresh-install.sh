#!/usr/bin/env bash
# Installs dist/*.deb on a fresh Debian 12 system and uses it as a user
# would: scripts/fresh-install.sh [ROOT]
# ROOT (default /tmp/orvane-fresh) gets a minimal bookworm made by debootstrap
# on the first run (root, network); each run copies it and works on the copy,
# in its own mount and process namespace, so nothing of this machine is used
# but its kernel. Build the packages first with scripts/package.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-/tmp/orvane-fresh}/base
work=${1:-/tmp/orvane-fresh}/run
ls "$root"/dist/*.deb >/dev/null
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap, chroot)" >&2; exit 1; }
if [ ! -x "$base/bin/bash" ]; then
  command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
  debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian >/dev/null
fi
rm -rf "$work" && cp -a "$base" "$work"
mkdir -p "$work/tmp/debs" && cp "$root"/dist/*.deb "$work/tmp/debs/"
cp /etc/resolv.conf "$work/etc/resolv.conf"

cat >"$work/tmp/check.sh" <<'CHECK'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq /tmp/debs/*.deb >/tmp/apt.log 2>&1 || { tail -n 30 /tmp/apt.log; exit 1; }
apt-get install -y -qq --no-install-recommends gcc libc6-dev pkg-config >>/tmp/apt.log 2>&1
cd /tmp
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
echo "== orvane-cli"
orvane-cli --version
orvane --version
orvane-cli devices
orvane-cli info /usr/share/doc/orvane/examples/multichannel.ini
echo "== D-Bus activation (Orvane never started by hand)"
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 <<<"$bus")
trap 'kill "$(tail -n 1 <<<"$bus")"' EXIT
dbus-send --session --print-reply --dest=org.orvane.Orvane /org/orvane/Orvane \
  org.freedesktop.DBus.Introspectable.Introspect >/dev/null
ps -eo args | grep '^/usr/bin/orvane --automation'
echo "== C client through pkg-config"
cc -std=c99 -Wall -Werror /usr/share/doc/liborvane-api-dev/examples/*.c -o client $(pkg-config --cflags --libs orvane_api)
timeout 60 ./client
echo "== Python client"
timeout 60 /usr/bin/python3 -c '
import orvane_api
with orvane_api.Generator("DAC000") as gen:
    gen.set_device_setting(channels=2, frequency=1000.0)
    gen.start()
    assert gen.status().running
print("running")'
echo "== all worked"
CHECK
unshare --pid --mount --fork bash -c \
  "mount -t proc proc '$work/proc' && mount --rbind /dev '$work/dev' && chroot '$work' /bin/bash /tmp/check.sh"
