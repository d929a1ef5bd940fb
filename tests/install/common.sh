# Shared by the install and package tests: failures, a private folder, and
# an install of the build tree into it.
set -euo pipefail
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
has() { command -v "$1" >/dev/null; }
# check TEXT PATTERN WHAT: TEXT matches the extended regular expression.
check() { grep -Eq -- "$2" <<<"$1" || fail "$3: expected /$2/ in: $1"; }
finish() { [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The installed programs must find everything by themselves.
unset LD_LIBRARY_PATH DACDRV_CONFIG DACDRV_CAPTURE

# Installs every component into $work/dest; $root is the prefix inside it.
install_tree() {
  DESTDIR=$work/dest cmake --install "$ORVANE_BUILD_DIR" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "cmake --install failed" >&2; exit 1; }
  root=$work/dest$ORVANE_PREFIX
}
