#!/usr/bin/env bash
# Runs the main program against the box simulator with the demonstration
# vehicle: boxsim serves a pseudo-terminal, Zeph32 is registered for that
# port in a private machine root (and the port in a private user root), then
# quenta starts. boxsim is stopped when quenta ends.
#
#   scripts/run-quenta.sh BUILD_DIR [quenta arguments]
#
# QUENTA_RUN_DIR     folder for the private settings roots and the simulator's
#                    output (default: a new temporary folder, removed at the end)
# QUENTA_BOXSIM_ARGS further boxsim options, e.g. "--kline-timing on --log FILE",
#                    or a test vehicle instead of the demonstration vehicle:
#                    "--vehicle tests/fixtures/vehicles/busy.vehicle"
#
# The machine root is set up as a workshop's installation would be:
# AvailableItems 0x23 shows the items and menu entries that the installation
# enables (bits 0 and 1) and the two data-dump entries of the diagnosis menus
# (bit 5). Bit 4 (a pick list after identification) stays off.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/demo}
[ $# -gt 0 ] && shift
case "$build" in /*) ;; *) build="$here/$build" ;; esac
bin="$build/bin"
for f in quenta boxsim libzeph32.so; do
  if [ ! -e "$bin/$f" ]; then
    echo "run-quenta: $bin/$f is missing; build the tree first" >&2
    exit 1
  fi
done

if [ -n "${QUENTA_RUN_DIR:-}" ]; then
  run=$QUENTA_RUN_DIR
  keep=1
  mkdir -p "$run"
else
  run=$(mktemp -d "${TMPDIR:-/tmp}/quenta-run-XXXXXX")
  keep=0
fi

box_pid=
cleanup() {
  if [ -n "$box_pid" ] && kill -0 "$box_pid" 2>/dev/null; then
    kill "$box_pid" 2>/dev/null || true
    wait "$box_pid" 2>/dev/null || true
  fi
  [ "$keep" = 1 ] || rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A string value of the settings file: backslashes and quotes escaped.
reg_string() {
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  printf '"%s"' "$s"
}

# shellcheck disable=SC2086
"$bin/boxsim" --vehicle "$here/data/vehicles/demo.vehicle" --descriptions "$here/data/vehicles" \
  ${QUENTA_BOXSIM_ARGS:-} >"$run/boxsim.out" 2>"$run/boxsim.err" &
box_pid=$!

port=
for _ in $(seq 1 100); do
  port=$(head -n 1 "$run/boxsim.out" 2>/dev/null || true)
  [ -n "$port" ] && break
  if ! kill -0 "$box_pid" 2>/dev/null; then
    echo "run-quenta: boxsim ended:" >&2
    cat "$run/boxsim.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run-quenta: boxsim did not name its port" >&2
  exit 1
fi

mkdir -p "$run/machine" "$run/config/quenta" "$run/data"
vendor='SOFTWARE\KTW\Quenta\PassThruDevice\KTW'
{
  echo "; Quenta settings"
  echo '[SOFTWARE\KTW\Quenta]'
  echo "\"AvailableItems\"=dword:00000023"
  echo "[$vendor]"
  echo "\"Id\"=dword:00000001"
  echo "\"Name\"=\"KTW\""
  echo "[$vendor\\Devices\\Zeph32]"
  echo "\"ConfigApplication\"=\"\""
  echo "\"DeviceId\"=dword:00000001"
  echo "\"FunctionLibrary\"=$(reg_string "$bin/libzeph32.so")"
  echo "\"Name\"=\"Zeph32\""
  echo "\"ProtocolsSupported\"=\"ISO14230\""
} >"$run/machine/settings.reg"
user_reg="$run/config/quenta/settings.reg"
if [ -e "$user_reg" ] && grep -q '^"ComPort"=' "$user_reg"; then
  # A kept folder: only the port of this run changes.
  line="\"ComPort\"=$(reg_string "$port")"
  awk -v line="$line" '/^"ComPort"=/ { print line; next } { print }' "$user_reg" >"$user_reg.new"
  mv "$user_reg.new" "$user_reg"
else
  {
    echo "; Quenta settings"
    echo '[Software\KTW\Pass-Thru Zeph32\Setting\COM]'
    echo "\"BaudRate\"=dword:0000e100"
    echo "\"ComPort\"=$(reg_string "$port")"
  } >"$user_reg"
fi

status=0
QUENTA_MACHINE_ROOT="$run/machine" XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" \
  "$bin/quenta" "$@" || status=$?
exit "$status"
