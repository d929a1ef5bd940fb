# cmake --install into a temporary DESTDIR: the layout, and the installed
# programs running from there without LD_LIBRARY_PATH.
. "$(dirname "$0")/common.sh"
install_tree

share=$root/share
files=(
  bin/orvane-cli
  "$ORVANE_DRIVERDIR/libdacdrv.so"
  share/man/man1/orvane-cli.1.gz
  share/bash-completion/completions/orvane-cli
  share/doc/orvane/copyright
  share/doc/orvane/changelog.gz
  share/doc/orvane/examples/sine.ini
  share/doc/orvane/examples/arbitrary.csv
)
if [ "$ORVANE_EXPECT_GUI" = 1 ]; then
  files+=(bin/orvane share/man/man1/orvane.1.gz share/applications/orvane.desktop
          share/icons/hicolor/scalable/apps/orvane.svg share/metainfo/org.orvane.Orvane.metainfo.xml
          share/mime/packages/orvane.xml)
fi
if [ "$ORVANE_EXPECT_AUTOMATION" = 1 ]; then
  files+=(share/dbus-1/services/org.orvane.Orvane.service)
  for i in IOrvane Factory Document; do files+=("share/dbus-1/interfaces/org.orvane.Orvane.$i.xml"); done
fi
for p in $ORVANE_PACKAGES; do
  files+=("share/doc/$p/copyright" "share/doc/$p/changelog.gz")
  case $p in
    liborvane-api1) files+=("$ORVANE_LIBDIR/liborvane_api.so.1") ;;
    liborvane-api-dev) files+=("$ORVANE_LIBDIR/liborvane_api.so" include/orvane_api.h
                               "$ORVANE_LIBDIR/pkgconfig/orvane_api.pc" share/man/man3/orvane_api.3.gz) ;;
    python3-orvane) files+=(lib/python3/dist-packages/orvane_api.py) ;;
  esac
done
for f in "${files[@]}"; do
  [ -e "$root/$f" ] || fail "not installed: $f"
done
# Nothing lands outside the prefix.
outside=$(cd "$work/dest" && find . -type f | grep -v "^.$ORVANE_PREFIX/" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

# The run path: relative to the program, never into the build tree, and the
# driver it resolves is the installed one.
for prog in orvane-cli orvane; do
  [ -x "$root/bin/$prog" ] || continue
  runpath=$(readelf -d "$root/bin/$prog" | grep -E 'RUNPATH|RPATH' || true)
  check "$runpath" '\$ORIGIN/' "$prog run path"
  if grep -q "$ORVANE_BUILD_DIR" <<<"$runpath"; then fail "$prog run path points into the build tree: $runpath"; fi
  resolved=$(ldd "$root/bin/$prog" | awk '/libdacdrv/ {print $3}')
  [ "$(realpath -m "$resolved")" = "$(realpath "$root/$ORVANE_DRIVERDIR/libdacdrv.so")" ] ||
    fail "$prog resolves libdacdrv.so to '$resolved'"
done

cli=$root/bin/orvane-cli
check "$("$cli" --version)" "^orvane-cli $ORVANE_VERSION( \(commit [0-9a-f]{12}(-dirty)?\))?$" "orvane-cli --version"
check "$("$cli" devices)" '^DAC000 AO-1616-SIM' "orvane-cli devices"
check "$("$cli" info "$share/doc/orvane/examples/sine.ini")" '"build_ok": true' "orvane-cli info"
# The arbitrary example finds its CSV beside it from any working folder.
(cd "$work" && "$cli" csv "$share/doc/orvane/examples/arbitrary.ini" out.csv 2>"$work/csv.err") ||
  fail "orvane-cli csv of the arbitrary example: $(cat "$work/csv.err")"
if [ -s "$work/csv.err" ]; then fail "orvane-cli csv warned: $(cat "$work/csv.err")"; fi
help=$("$cli" --help)
for c in info csv convert devices play png pdf; do
  check "$help" "^  $c " "orvane-cli --help lists $c"
done
if [ "$ORVANE_EXPECT_GUI" = 1 ]; then
  check "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/orvane" --version)" "^orvane $ORVANE_VERSION" "orvane --version"
fi

# Man pages: no warnings from the formatter.
for page in "$share"/man/man1/*.1.gz "$share"/man/man3/*.3.gz; do
  [ -e "$page" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
check "$(MANWIDTH=200 man -l "$share/man/man1/orvane-cli.1.gz" 2>/dev/null)" "$share/doc/orvane/examples|$ORVANE_PREFIX/share/doc/orvane/examples" "examples folder in orvane-cli(1)"

# Bash completion: commands, options, settings files for the first operand,
# the command's output kind for the second.
mkdir -p "$work/files" && touch "$work/files/a.ini" "$work/files/b.csv" "$work/files/c.txt"
complete_words() {
  (cd "$work/files" && bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _orvane_cli; echo "${COMPREPLY[*]}"' \
    _ "$share/bash-completion/completions/orvane-cli" "$@")
}
check "$(complete_words orvane-cli '')" '(^| )play( |$)' "completion of commands"
check "$(complete_words orvane-cli csv --ch)" '^--channel$' "completion of csv options"
check "$(complete_words orvane-cli info '')" '^a\.ini$' "completion of the settings file"
check "$(complete_words orvane-cli csv a.ini '')" '^b\.csv$' "completion of the csv output"
check "$(complete_words orvane-cli pdf --lang '')" '^en ja$' "completion of --lang"

if [ "$ORVANE_EXPECT_GUI" = 1 ]; then
  if has desktop-file-validate; then
    for entry in "$share"/applications/*.desktop; do
      out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $(basename "$entry"): $out"
    done
  else fail "desktop-file-validate is missing (scripts/deps.sh installs it)"; fi
  check "$(grep '^Exec=' "$share/applications/orvane.desktop")" '^Exec=orvane %f$' "desktop entry Exec"
  if has appstreamcli; then
    out=$(appstreamcli validate --no-net "$share/metainfo/org.orvane.Orvane.metainfo.xml" 2>&1) ||
      fail "appstreamcli validate: $out"
  else fail "appstreamcli is missing (scripts/deps.sh installs it)"; fi

  # The settings-file type claims Orvane's own files, by their first line,
  # and no other .ini file.
  if [ -n "$ORVANE_MIME_PROBE" ] && has update-mime-database; then
    update-mime-database "$share/mime" >/dev/null 2>&1 || fail "update-mime-database failed"
    printf '[section]\nkey=value\n' >"$work/files/other.ini"
    cp "$share/doc/orvane/examples/sine.ini" "$work/files/sine.ini"
    cp "$share/doc/orvane/examples/sine.ini" "$work/files/renamed"
    types=$(XDG_DATA_DIRS=$share:/usr/share XDG_DATA_HOME=$work/no-data "$ORVANE_MIME_PROBE" \
      "$work/files/sine.ini" "$work/files/other.ini" "$work/files/renamed")
    check "$types" "sine.ini application/x-orvane-settings" "MIME type of a settings file"
    check "$types" "other.ini text/plain" "MIME type of another .ini file"
    check "$types" "renamed application/x-orvane-settings" "MIME type of a settings file without .ini"
  fi
fi

if [ "$ORVANE_EXPECT_AUTOMATION" = 1 ]; then
  service=$share/dbus-1/services/org.orvane.Orvane.service
  check "$(cat "$service")" "^Name=org.orvane.Orvane$" "installed service name"
  check "$(cat "$service")" "^Exec=$ORVANE_PREFIX/bin/orvane --automation$" "installed service Exec"
fi
finish
