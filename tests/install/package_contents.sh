# scripts/package.sh builds the Debian packages; their file lists, control
# fields and dependencies, and the programs running from the unpacked
# package. Slow (a release build of its own): only with ORVANE_PACKAGE_TEST=1.
. "$(dirname "$0")/common.sh"
if [ "${ORVANE_PACKAGE_TEST:-0}" != 1 ]; then
  echo "set ORVANE_PACKAGE_TEST=1 to build and check the packages (./test.sh does)"
  exit 77
fi
has dpkg-deb || { echo "dpkg-deb is missing" >&2; exit 1; }
dist=$work/dist
# The release tree stays in the build folder, so that a second run is quick.
ORVANE_PACKAGE_BUILD=$ORVANE_BUILD_DIR/package-build "$ORVANE_SOURCE_DIR/scripts/package.sh" "$dist" \
  >"$work/package.log" 2>&1 || { cat "$work/package.log"; echo "scripts/package.sh failed" >&2; exit 1; }

arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
v=$ORVANE_VERSION
deb() { # the package file of $1
  local a=$arch
  [ "$1" = python3-orvane ] && a=all
  echo "$dist/${1}_${v}_$a.deb"
}
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
contents() { dpkg-deb -c "$(deb "$1")" | awk '{print $6}' | sed 's|^\./|/|'; }
has_file() { grep -qxF -- "$2" <<<"$(contents "$1")" || fail "$1 lacks $2"; }

expected=$(echo $ORVANE_PACKAGES | tr ' ' '\n' | sort)
built=$(cd "$dist" && ls *.deb | sed 's/_.*//' | sort)
[ "$built" = "$expected" ] || fail "packages built: $(echo $built), expected: $(echo $expected)"

# apt resolves the packages' dependencies on this system, each other included.
debs=()
for p in $ORVANE_PACKAGES; do debs+=("$(deb "$p")"); done
out=$(apt-get install -s --no-install-recommends "${debs[@]}" 2>&1) || fail "apt cannot install the packages: $out"

for p in $ORVANE_PACKAGES; do
  [ -f "$(deb "$p")" ] || { fail "no package file $(deb "$p")"; continue; }
  [ "$(field "$p" Package)" = "$p" ] || fail "$p: Package is $(field "$p" Package)"
  [ "$(field "$p" Version)" = "$v" ] || fail "$p: Version is $(field "$p" Version)"
  has_file "$p" "/usr/share/doc/$p/copyright"
  has_file "$p" "/usr/share/doc/$p/changelog.gz"
  outside=$(contents "$p" | grep -v '^/usr/' | grep -vx '/' || true)
  [ -z "$outside" ] || fail "$p installs outside /usr: $outside"
  # No file of the package names the source or build tree.
  rm -rf "$work/x" && dpkg-deb -x "$(deb "$p")" "$work/x"
  leaks=$(grep -rlF -e "$ORVANE_SOURCE_DIR" -e "$ORVANE_BUILD_DIR" "$work/x" || true)
  [ -z "$leaks" ] || fail "$p: files name the source tree: $leaks"
done

# orvane: programs, driver, desktop integration, dependencies from the binaries.
p=orvane
check "$(field $p Section)" '^electronics$' "$p Section"
check "$(field $p Description)" '^multi-channel function' "$p Description"
for f in /usr/bin/orvane-cli "/usr/lib/$multiarch/orvane/libdacdrv.so" /usr/share/man/man1/orvane-cli.1.gz \
         /usr/share/bash-completion/completions/orvane-cli /usr/share/doc/orvane/examples/sine.ini; do
  has_file $p "$f"
done
if [ "$ORVANE_EXPECT_GUI" = 1 ]; then
  for f in /usr/bin/orvane /usr/share/man/man1/orvane.1.gz /usr/share/applications/orvane.desktop \
           /usr/share/icons/hicolor/scalable/apps/orvane.svg /usr/share/metainfo/org.orvane.Orvane.metainfo.xml \
           /usr/share/mime/packages/orvane.xml; do
    has_file $p "$f"
  done
  depends=$(field $p Depends)
  for lib in libc6 libstdc\\+\\+6 libqt6core6 libqt6widgets6 libqt6svg6; do
    check "$depends" "(^|, )$lib( |,|$)" "$p Depends"
  done
fi
if [ "$ORVANE_EXPECT_AUTOMATION" = 1 ]; then
  has_file $p /usr/share/dbus-1/services/org.orvane.Orvane.service
  check "$(field $p Depends)" "libqt6dbus6" "$p Depends"
fi
# The unpacked package runs as it stands, driver included.
rm -rf "$work/x" && dpkg-deb -x "$(deb $p)" "$work/x"
check "$("$work/x/usr/bin/orvane-cli" devices)" '^DAC000 ' "orvane-cli from the package"

case " $ORVANE_PACKAGES " in *" liborvane-api1 "*)
  p=liborvane-api1
  check "$(field $p Section)" '^libs$' "$p Section"
  check "$(field $p Depends)" 'libsystemd0' "$p Depends"
  contents $p | grep -q "^/usr/lib/$multiarch/liborvane_api\.so\.1" || fail "$p lacks liborvane_api.so.1"
  if contents $p | grep -q 'liborvane_api\.so$'; then fail "$p holds the development link"; fi
  dpkg-deb --ctrl-tarfile "$(deb $p)" | tar -tf - | grep -q shlibs || fail "$p has no shlibs file"
  ;;
esac
case " $ORVANE_PACKAGES " in *" liborvane-api-dev "*)
  p=liborvane-api-dev
  check "$(field $p Section)" '^libdevel$' "$p Section"
  check "$(field $p Depends)" "liborvane-api1 \(= $v\)" "$p Depends"
  has_file $p /usr/include/orvane_api.h
  has_file $p "/usr/lib/$multiarch/liborvane_api.so"
  has_file $p "/usr/lib/$multiarch/pkgconfig/orvane_api.pc"
  has_file $p /usr/share/man/man3/orvane_api.3.gz
  ;;
esac
case " $ORVANE_PACKAGES " in *" python3-orvane "*)
  p=python3-orvane
  check "$(field $p Section)" '^python$' "$p Section"
  check "$(field $p Architecture)" '^all$' "$p Architecture"
  check "$(field $p Depends)" 'python3' "$p Depends"
  check "$(field $p Depends)" 'liborvane-api1' "$p Depends"
  has_file $p /usr/lib/python3/dist-packages/orvane_api.py
  ;;
esac
# All packages unpacked into one tree: a C client builds against it with
# pkg-config and the Python module imports from it.
case " $ORVANE_PACKAGES " in *" liborvane-api-dev "*)
  rm -rf "$work/x" && for p in $ORVANE_PACKAGES; do dpkg-deb -x "$(deb "$p")" "$work/x"; done
  example=$(find "$work/x/usr/share/doc/liborvane-api-dev" -name '*.c' | head -n 1)
  libdir=$work/x/usr/lib/$multiarch
  if [ -z "$example" ]; then
    fail "liborvane-api-dev has no C example"
  elif ! flags=$(PKG_CONFIG_SYSROOT_DIR=$work/x PKG_CONFIG_LIBDIR=$libdir/pkgconfig pkg-config --cflags --libs orvane_api); then
    fail "pkg-config finds no orvane_api in the package"
  elif ! cc -std=c99 -Wall -Werror "$example" -o "$work/client" $flags 2>"$work/cc.log"; then
    fail "the C example does not build from the package: $(cat "$work/cc.log")"
  else
    check "$(LD_LIBRARY_PATH=$libdir ldd "$work/client")" "liborvane_api\.so\.1 => $libdir/" "C client's library"
  fi
  ;;
esac
case " $ORVANE_PACKAGES " in *" python3-orvane "*)
  out=$(PYTHONPATH=$work/x/usr/lib/python3/dist-packages ORVANE_API_LIBRARY=$work/x/usr/lib/$multiarch/liborvane_api.so.1 \
    /usr/bin/python3 -c 'import orvane_api; print(orvane_api.__file__)' 2>&1) || fail "import orvane_api: $out"
  check "$out" "^$work/x/" "the module imported from the package"
  ;;
esac
finish
