#!/usr/bin/env bash
# Runs the main program against the box simulator with the demonstration
# vehicle: boxsim serves a pseudo-terminal, Zeph32 is registered for that
# port in a private machine root (and the port in a private user root), then
# quenta starts. boxsim is stopped when quenta ends.
#
#   scripts/run-quenta.sh [--usb-socket | --elm | --elm-tcp] BUILD_DIR [quenta arguments]
#
# --usb-socket       boxsim listens on a Unix-domain socket in the run folder
#                    and the library reaches it as its USB port ("ComPort"
#                    "USB", the socket as "UsbPath"): no pseudo-terminal
#                    number that another program may hold
# --elm              the ELM327 path instead: elmsim (the simulated adapter)
#                    serves a pseudo-terminal and libelmlink.so is the chosen
#                    interface (Zeph32 stays registered beside it)
# --elm-tcp          as --elm, with elmsim on a loopback TCP port (a WiFi adapter)
# QUENTA_RUN_DIR     folder for the private settings roots and the simulator's
#                    output (default: a new temporary folder, removed at the end)
# QUENTA_BOXSIM_ARGS further boxsim options, e.g. "--kline-timing on --log FILE",
#                    or a test vehicle instead of the demonstration vehicle:
#                    "--vehicle tests/fixtures/vehicles/busy.vehicle"
# QUENTA_ELMSIM_ARGS further elmsim options on the ELM path, e.g.
#                    "--profile v1.5-clone --kline-timing on --log FILE"
#
# The machine root is set up as a workshop's installation would be:
# AvailableItems 0x23 shows the items and menu entries that the installation
# enables (bits 0 and 1) and the two data-dump entries of the diagnosis menus
# (bit 5). Bit 4 (a pick list after identification) stays off.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
usb=0
elm=0
case "${1:-}" in
  --usb-socket) usb=1; shift ;;
  --elm) elm=1; shift ;;
  --elm-tcp) elm=2; shift ;;
esac
build=${1:-build/demo}
[ $# -gt 0 ] && shift
case "$build" in /*) ;; *) build="$here/$build" ;; esac
bin="$build/bin"
needed=(quenta boxsim libzeph32.so)
[ "$elm" = 0 ] || needed=(quenta elmsim libzeph32.so libelmlink.so)
for f in "${needed[@]}"; do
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

box_line=()
if [ "$usb" = 1 ]; then
  rm -f "$run/box.sock"
  box_line=(--socket "$run/box.sock")
fi
if [ "$elm" = 0 ]; then
  # shellcheck disable=SC2086
  "$bin/boxsim" --vehicle "$here/data/vehicles/demo.vehicle" --descriptions "$here/data/vehicles" \
    "${box_line[@]}" ${QUENTA_BOXSIM_ARGS:-} >"$run/boxsim.out" 2>"$run/boxsim.err" &
else
  elm_line=()
  [ "$elm" = 2 ] && elm_line=(--tcp 0)
  # shellcheck disable=SC2086
  "$bin/elmsim" --vehicle "$here/data/vehicles/demo.vehicle" --descriptions "$here/data/vehicles" \
    "${elm_line[@]}" ${QUENTA_ELMSIM_ARGS:-} >"$run/boxsim.out" 2>"$run/boxsim.err" &
fi
box_pid=$!

port=
for _ in $(seq 1 100); do
  port=$(head -n 1 "$run/boxsim.out" 2>/dev/null || true)
  [ -n "$port" ] && break
  if ! kill -0 "$box_pid" 2>/dev/null; then
    echo "run-quenta: the simulator ended:" >&2
    cat "$run/boxsim.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run-quenta: the simulator did not name its port" >&2
  exit 1
fi

mkdir -p "$run/machine" "$run/config/quenta" "$run/data"
vendor='SOFTWARE\KTW\Quenta\PassThruDevice\KTW'
elm_vendor='SOFTWARE\KTW\Quenta\PassThruDevice\KTW ELM327'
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
  if [ "$elm" != 0 ]; then
    # The ELM327 library under a vendor key of its own, listed after Zeph32.
    echo "[$elm_vendor]"
    echo "\"Id\"=dword:00000002"
    echo "\"Name\"=\"KTW\""
    echo "[$elm_vendor\\Devices\\ELM327]"
    echo "\"ConfigApplication\"=\"\""
    echo "\"DeviceId\"=dword:00000002"
    echo "\"FunctionLibrary\"=$(reg_string "$bin/libelmlink.so")"
    echo "\"Name\"=\"ELM327 / STN adapter\""
    echo "\"ProtocolsSupported\"=\"ISO14230,ISO9141,ISO15765\""
  fi
} >"$run/machine/settings.reg"
user_reg="$run/config/quenta/settings.reg"
if [ "$usb" = 1 ]; then
  com_port=USB
  usb_path=$port
else
  com_port=$port
  usb_path=
fi
if [ -e "$user_reg" ] && grep -q '^"ComPort"=' "$user_reg"; then
  # A kept folder: only the port of this run changes.
  awk -v com="\"ComPort\"=$(reg_string "$com_port")" -v usb="\"UsbPath\"=$(reg_string "$usb_path")" '
    /^"ComPort"=/ { print com; print usb; next }
    /^"UsbPath"=/ { next }
    { print }
  ' "$user_reg" >"$user_reg.new"
  mv "$user_reg.new" "$user_reg"
else
  {
    echo "; Quenta settings"
    echo '[Software\KTW\Pass-Thru Zeph32\Setting\COM]'
    echo "\"BaudRate\"=dword:0000e100"
    echo "\"ComPort\"=$(reg_string "$com_port")"
    echo "\"UsbPath\"=$(reg_string "$usb_path")"
  } >"$user_reg"
fi

# Sets one value of a section in a settings file, keeping everything else (the
# section is added when missing).
set_value() {
  local file=$1 section=$2 name=$3 value=$4
  [ -e "$file" ] || echo "; Quenta settings" >"$file"
  # Through the environment: awk -v would take the backslashes as escapes.
  SEC="[$section]" NAME="\"$name\"=" LINE="\"$name\"=$value" awk '
    BEGIN { sec = ENVIRON["SEC"]; name = ENVIRON["NAME"]; line = ENVIRON["LINE"] }
    /^\[/ { if (insec && !done) { print line; done = 1 } insec = (tolower($0) == tolower(sec)) }
    insec && index(tolower($0), tolower(name)) == 1 { if (!done) { print line; done = 1 } next }
    { print }
    END { if (!done) { if (!insec) print sec; print line } }
  ' "$file" >"$file.new"
  mv "$file.new" "$file"
}

if [ "$elm" != 0 ]; then
  # The adapter's port, and the ELM327 library as the chosen interface.
  set_value "$user_reg" 'Software\KTW\Pass-Thru ELM327\Setting' Port "$(reg_string "$port")"
  set_value "$user_reg" 'Software\KTW\Pass-Thru ELM327\Setting' BaudRate dword:00009600
  set_value "$user_reg" 'SOFTWARE\KTW\Quenta\Settings' VendorPath "$(reg_string "$elm_vendor")"
  set_value "$user_reg" 'SOFTWARE\KTW\Quenta\Settings' DevicePath "$(reg_string "$elm_vendor\Devices\ELM327")"
fi

status=0
QUENTA_MACHINE_ROOT="$run/machine" XDG_CONFIG_HOME="$run/config" XDG_DATA_HOME="$run/data" \
  "$bin/quenta" "$@" || status=$?
exit "$status"
