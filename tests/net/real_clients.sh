#!/usr/bin/env bash
# Real clients from Debian against a network instrument server:
#
#   real_clients.sh [--setting "SET {}|GET?"] [--values A,B] [--block "CMD |CHECK?"]
#                   [--board-name NAME] [--flow SCRIPT] -- SERVER_COMMAND [ARGS...]
#
# --flow runs SCRIPT --port PORT --capture-dir DIR after the generic checks,
# with the server's simulated boards writing their captures to DIR.
# "@PORT@" in the server's arguments stands for the raw socket's base port,
# chosen here (it and the next one free on 127.0.0.1); the server serves
# board 0 there and board 1 on the next port, and registers VXI-11 with
# rpcbind. The options go to real_clients.py (the defaults suit the test
# server of the transports). Starts rpcbind when none runs (root only) and
# stops only what it started. Every byte goes to 127.0.0.1; nothing here
# discovers or lists resources, which would broadcast.
# Exit code 0 when every check passes, 77 when a client is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
core_program=395183 # 0x0607AF

client_args=()
flow=
while [ $# -gt 0 ]; do
  case "$1" in
    --setting | --values | --block | --board-name) client_args+=("$1" "$2"); shift 2 ;;
    --flow) flow=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 [options] -- SERVER_COMMAND [ARGS...]" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [options] -- SERVER_COMMAND [ARGS...]" >&2; exit 2; }

skip() { echo "SKIP: $*"; exit 77; }
command -v lxi >/dev/null || skip "lxi-tools is not installed"
"$py" -c "import pyvisa, pyvisa_py" 2>/dev/null || skip "python3-pyvisa-py is not installed"
{ command -v rpcinfo >/dev/null && [ -x /usr/sbin/rpcbind ]; } || skip "rpcbind is not installed"

work=$(mktemp -d /tmp/orvane-net-clients.XXXXXX)
server_pid=
rpcbind_pid=
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
  fi
}
cleanup() {
  stop_server
  if [ -n "$rpcbind_pid" ]; then
    kill -TERM "$rpcbind_pid" 2>/dev/null || true
    wait "$rpcbind_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL $*" >&2
  for f in "$work"/server.*; do [ -s "$f" ] && { echo "-- $f" >&2; tail -n 20 "$f" >&2; }; done
  exit 1
}
# Waits up to 10 s for a command to succeed.
wait_for() {
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
registered() { rpcinfo -p 127.0.0.1 2>/dev/null | awk -v p="$core_program" '$1 == p && $3 == "tcp"' | grep -q .; }
accepting() { "$py" -c "import socket,sys; socket.create_connection(('127.0.0.1', int(sys.argv[1])), 1).close()" "$1"; }

if ! rpcinfo -p 127.0.0.1 >/dev/null 2>&1; then
  [ "$(id -u)" -eq 0 ] || skip "no rpcbind runs, and only root may start one"
  /usr/sbin/rpcbind -f &
  rpcbind_pid=$!
  wait_for rpcinfo -p 127.0.0.1 || fail "rpcbind did not come up"
  echo "started rpcbind ($rpcbind_pid)"
fi
! registered || fail "another VXI-11 server is registered with rpcbind already"

# Two neighbouring free ports.
port=$("$py" - <<'EOF'
import socket
for _ in range(50):
    with socket.socket() as a:
        a.bind(("127.0.0.1", 0))
        p = a.getsockname()[1]
        if p >= 65535:
            continue
        try:
            with socket.socket() as b:
                b.bind(("127.0.0.1", p + 1))
        except OSError:
            continue
    print(p)
    break
EOF
)
[ -n "$port" ] || fail "no two free ports"
cmd=()
for a in "$@"; do cmd+=("${a//@PORT@/$port}"); done

mkdir -p "$work/capture"
start_server() {
  DACDRV_CAPTURE="$work/capture" "${cmd[@]}" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  wait_for accepting "$port" || fail "the server does not listen on $port"
  wait_for registered || fail "the server did not register VXI-11 with rpcbind"
}
start_server
echo "server: ${cmd[*]} (pid $server_pid)"

# The portmapper lookups discovery relies on, over TCP to loopback: the
# core channel is listed and its null procedure answers.
rpcinfo -p 127.0.0.1 | grep -w "$core_program" || fail "rpcinfo does not list the core channel"
rpcinfo -t 127.0.0.1 "$core_program" 1 || fail "the core channel's null procedure does not answer"

echo "== pyvisa"
timeout 120 "$py" "$here/real_clients.py" --port "$port" --idn-file "$work/idn" "${client_args[@]}" ||
  fail "pyvisa checks"
idn=$(cat "$work/idn")
if [ -n "$flow" ]; then
  echo "== $(basename "$flow")"
  timeout 120 "$py" "$flow" --port "$port" --capture-dir "$work/capture" || fail "the flow of $flow"
fi

echo "== lxi-tools"
setting="VAL {}|VAL?"
for ((i = 0; i < ${#client_args[@]}; i += 2)); do
  [ "${client_args[i]}" = --setting ] && setting=${client_args[i + 1]}
done
set_text=${setting%%|*}
get_text=${setting#*|}
lxi_vxi=$(timeout 30 lxi scpi -a 127.0.0.1 -t 5 "*IDN?")
[ "$lxi_vxi" = "$idn" ] || fail "lxi over VXI-11 answered '$lxi_vxi', not '$idn'"
echo "ok   lxi scpi -a 127.0.0.1 \"*IDN?\": $lxi_vxi"
lxi_raw=$(timeout 30 lxi scpi -r -p "$port" -a 127.0.0.1 -t 5 "*IDN?")
[ "$lxi_raw" = "$idn" ] || fail "lxi over the raw socket answered '$lxi_raw', not '$idn'"
echo "ok   lxi scpi -r -p $port -a 127.0.0.1 \"*IDN?\": $lxi_raw"
# One process per command, as shell scripts drive a bench instrument.
timeout 30 lxi scpi -a 127.0.0.1 -t 5 "${set_text//\{\}/11}" >/dev/null
answer=$(timeout 30 lxi scpi -r -p "$port" -a 127.0.0.1 -t 5 "$get_text")
"$py" -c "import sys; sys.exit(abs(float(sys.argv[1]) - 11) > 1e-6)" "$answer" ||
  fail "a setting made by one lxi call reads '$answer' in the next"
echo "ok   a setting made by one lxi call reads in the next: $answer"

echo "== restart"
# A server that dies leaves its registration behind; the next one replaces it.
kill -KILL "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=
registered || echo "(the registration went with the server)"
start_server
lxi_vxi=$(timeout 30 lxi scpi -a 127.0.0.1 -t 5 "*IDN?")
[ "$lxi_vxi" = "$idn" ] || fail "after a restart lxi over VXI-11 answered '$lxi_vxi'"
echo "ok   a restarted server replaces the registration left behind"
# A server stopped by SIGTERM ends cleanly (0) or by the signal (143), and
# without a sanitizer's report.
kill -TERM "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=
[ "$status" -eq 0 ] || [ "$status" -eq 143 ] || fail "the server ended with status $status"
wait_for sh -c "! rpcinfo -p 127.0.0.1 | grep -qw $core_program" || fail "the server left its registration"
echo "ok   a stopped server takes its registration with it"
echo "all real-client checks passed"
