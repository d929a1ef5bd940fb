# The installed orvane --regserver writes a per-user service file that
# starts that very program.
. "$(dirname "$0")/common.sh"
if [ "$ORVANE_EXPECT_AUTOMATION" != 1 ]; then
  echo "the program has no automation server: nothing to register"
  exit 77
fi
install_tree
program=$root/bin/orvane
data=$work/data
mkdir -m 700 "$work/runtime"
XDG_DATA_HOME=$data XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen \
  timeout 60 "$program" --regserver || fail "orvane --regserver exited with $?"
service=$data/dbus-1/services/org.orvane.Orvane.service
if [ -f "$service" ]; then
  check "$(cat "$service")" "^Name=org.orvane.Orvane$" "registered service name"
  check "$(cat "$service")" "^Exec=[\"']?$(realpath "$program")[\"']? --automation$" "registered service Exec"
else
  fail "no service file at $service"
fi
for i in IOrvane Factory Document; do
  [ -f "$data/dbus-1/interfaces/org.orvane.Orvane.$i.xml" ] || fail "interface $i not registered"
done
XDG_DATA_HOME=$data XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen \
  timeout 60 "$program" --unregserver || fail "orvane --unregserver exited with $?"
if [ -e "$service" ]; then fail "orvane --unregserver left $service"; fi
finish
