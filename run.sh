#!/usr/bin/env bash
# Runs Orvane. With a display the desktop program starts on the simulated board;
# without one, the headless demo renders and plays the bundled example.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
scripts/deps.sh
scripts/build.sh build >/dev/null

if [ -x build/dacdrv/libdacdrv.so ] || [ -f build/dacdrv/libdacdrv.so ]; then
  export LD_LIBRARY_PATH=$root/build/dacdrv${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
fi

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -x build/ui/app/orvane ]; then
  exec build/ui/app/orvane "$@"
fi

[ -x build/ui/app/orvane ] && echo "No display (DISPLAY/WAYLAND_DISPLAY unset): running the headless demo."
cli=build/cli/orvane-cli
example=examples/multichannel.ini
out=$root/out
mkdir -p "$out"
echo "Example set-up: $example"
"$cli" info "$example"
"$cli" csv "$example" "$out/multichannel.csv"
echo "Data CSV written to $out/multichannel.csv"
if "$cli" --help 2>/dev/null | grep -q '^  png'; then
  "$cli" png "$example" "$out/multichannel.png"
  echo "Graph written to $out/multichannel.png"
fi
if "$cli" --help 2>/dev/null | grep -q '^  play'; then
  echo "Playing it on the simulated board for 3 seconds:"
  "$cli" play "$example" --seconds 3
fi
