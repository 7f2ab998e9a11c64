#!/usr/bin/env bash
# The package on a fresh machine: builds it (scripts/package.sh), makes a
# minimal Debian 12 root with debootstrap (kept in QUENTA_PACKAGE_CACHE,
# default /var/cache/quenta/package-test, and reused), installs the package
# there with apt so that its dependencies come from the registry, starts the installed program under Xvfb (first with no
# box, from its desktop entry; then against boxsim on a pseudo-terminal of
# the root: the main menu opens and Start diagnosis identifies the demo
# engine through the installed libzeph32.so and modules), and walks a
# reinstall, a failed driver installation, an upgrade, a removal and a purge,
# checking what each leaves. Runs as root; needs only Debian's registry.
#
#   scripts/package-test.sh [BUILD_DIR]        (default build/pkg)
#
# QUENTA_DEBIAN_MIRROR names another Debian mirror.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${1:-build/pkg}
case "$build" in /*) ;; *) build="$here/$build" ;; esac
mirror=${QUENTA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
jobs=${QUENTA_JOBS:-$(nproc)}
start_time=$(date +%s)

fail() {
  echo "package-test: FAILED: $*" >&2
  exit 1
}
step() { echo "package-test: $* ($(($(date +%s) - start_time)) s)"; }

[ "$(id -u)" -eq 0 ] || fail "must run as root (debootstrap, chroot, mounts)"
for tool in debootstrap dpkg-deb Xvfb; do
  command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install debootstrap dpkg-dev xvfb)"
done

deb=$(QUENTA_JOBS=$jobs bash scripts/package.sh "$build" | tail -n 1)
[ -f "$deb" ] || fail "no package was built"
cmake --build "$build" -j "$jobs" --target boxsim >/dev/null
step "built $(basename "$deb")"

# The minimal root, the roots with the package's dependencies and apt's downloads are kept
# outside the build folder, so that a fresh clone on the same machine reuses them.
cache=${QUENTA_PACKAGE_CACHE:-/var/cache/quenta/package-test}
base=$cache/bookworm-minbase.tar
root=$build/package-root
work=$(mktemp -d)
mounts=()
xvfb_pid=
box_pid=

unmount_all() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "${mounts[i]}"; then
      umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
    fi
  done
  mounts=()
}
# Nothing under the root may still be mounted before it is deleted.
remove_root() {
  if grep -q " $root/" /proc/mounts; then
    echo "package-test: $root still has mounts; left in place" >&2
    return 1
  fi
  rm -rf "$root"
}
cleanup() {
  local status=$?
  if [ -n "$box_pid" ]; then kill "$box_pid" 2>/dev/null || true; wait "$box_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  unmount_all
  if [ "$status" -eq 0 ]; then remove_root || true; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_at() {
  mkdir -p "$2"
  mount "${@:3}" "$1" "$2"
  mounts+=("$2")
}

# The minimal root, made once.
if [ ! -f "$base" ]; then
  mkdir -p "$cache"
  rm -rf "$cache/bootstrap"
  debootstrap --variant=minbase bookworm "$cache/bootstrap" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    fail "debootstrap failed; see $cache/debootstrap.log"
  tar -C "$cache/bootstrap" -cf "$base.new" .
  mv "$base.new" "$base"
  rm -rf "$cache/bootstrap"
  step "made the Debian 12 root"
fi
if [ -e "$root" ]; then remove_root || fail "an earlier run left mounts under $root"; fi
mkdir -p "$root"
# A root that already holds this package's dependencies (from an earlier run
# of the same Depends and Recommends) spares apt their unpacking.
deps_key=$(dpkg-deb -f "$deb" Depends Recommends | sha256sum | cut -c1-16)
deps_tar=$cache/bookworm-deps-$deps_key.tar
if [ -f "$deps_tar" ]; then
  tar -C "$root" -xf "$deps_tar"
else
  tar -C "$root" -xf "$base"
fi
# No user settings: the first start is a new user's.
rm -rf "$root/root"
mkdir -m 0700 "$root/root"
mkdir -p -m 1777 "$root/tmp"

# proc, a /dev of its own with a pseudo-terminal instance for boxsim, the
# X socket, and apt's downloads and lists kept between runs.
mount_at proc "$root/proc" -t proc
mount_at tmpfs "$root/dev" -t tmpfs -o mode=0755,nosuid
for node in "null c 1 3" "zero c 1 5" "full c 1 7" "random c 1 8" "urandom c 1 9" "tty c 5 0"; do
  read -r name kind major minor <<<"$node"
  mknod -m 666 "$root/dev/$name" "$kind" "$major" "$minor"
done
mount_at devpts "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=0620
ln -s pts/ptmx "$root/dev/ptmx"
mkdir -p "$root/dev/shm" "$cache/apt-archives/partial" "$cache/apt-lists/partial"
mount_at /tmp/.X11-unix "$root/tmp/.X11-unix" --bind
mount_at "$cache/apt-archives" "$root/var/cache/apt/archives" --bind
mount_at "$cache/apt-lists" "$root/var/lib/apt/lists" --bind
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# The machine's registry: the mirror that apt of the root uses.
echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# Another vendor's library, registered before the package: it must stay.
mkdir -p "$root/etc/opt/quenta"
cat >"$root/etc/opt/quenta/settings.reg" <<'EOF'
; Quenta settings
[SOFTWARE\KTW\Quenta\PassThruDevice\Other]
"Id"=dword:00000002
"Name"="Other maker"
[SOFTWARE\KTW\Quenta\PassThruDevice\Other\Devices\Cable]
"ConfigApplication"=""
"DeviceId"=dword:00000001
"FunctionLibrary"="/usr/lib/other/libcable.so"
"Name"="Cable"
"ProtocolsSupported"="ISO14230"
EOF
settings=$root/etc/opt/quenta/settings.reg

cp "$deb" "$root/tmp/quenta.deb"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update in the root"; }
if ! in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/quenta.deb >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "apt-get install of the package"
fi
step "installed with apt"
grep -q "driver is installed" "$work/install.log" || { cat "$work/install.log" >&2; fail "the install did not report the driver"; }

# What the install made.
grep -q '"FunctionLibrary"="/opt/quenta/bin/libzeph32.so"' "$settings" || fail "libzeph32.so is not registered: $(cat "$settings")"
grep -q '"FunctionLibrary"="/opt/quenta/bin/libelmlink.so"' "$settings" || fail "libelmlink.so is not registered: $(cat "$settings")"
grep -q '^\[SOFTWARE\\KTW\\Quenta\\PassThruDevice\\KTW ELM327\\Devices\\ELM327\]' "$settings" ||
  fail "libelmlink.so is not under its own vendor and device keys: $(cat "$settings")"
grep -q '"FunctionLibrary"="/usr/lib/other/libcable.so"' "$settings" || fail "the other registration was lost"
[ -f "$root/etc/udev/rules.d/60-quenta-box.rules" ] || fail "the box's udev rule is not installed"
ls "$root"/etc/opt/quenta/DriverStore/oem*.inf >/dev/null 2>&1 || fail "the driver package is not in the store"
for f in bin/Manual/VMQ_Manual_ENU.pdf "bin/Model/VMQ MODEL APPLICATION LIST_ENU.CSV" bin/libpelmock.so \
  bin/libelmlink.so bin/quenta-action-host bin/Database/KRMX0000.so bin/Locale/ENU.csv driver/install-driver; do
  [ -e "$root/opt/quenta/$f" ] || fail "/opt/quenta/$f is missing"
done
if in_root sh -c 'ldd /opt/quenta/bin/quenta /opt/quenta/bin/*.so /opt/quenta/bin/Database/*.so' | grep -q 'not found\|libasan\|libubsan'; then
  fail "a binary lacks a library or links a sanitizer"
fi

# Runs the installed program as the desktop entry names it, under Xvfb, with
# the test hook and its actions; its stderr goes to the file $1.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" </dev/null &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.05
done
display=:$(head -n 1 "$work/display")
entry=$root/usr/share/applications/quenta.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
path_line=$(sed -n 's/^Path=//p' "$entry")
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
run_quenta() {
  local err=$1 actions=$2
  chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$display" NO_AT_BRIDGE=1 \
    QUENTA_TEST_HOOK=1 QUENTA_TEST_ACTIONS="$actions" \
    sh -c "cd '$path_line' && exec timeout 120 $exec_line" >/dev/null 2>"$err" || true
}

# First start: no box, no user settings.
run_quenta "$work/first.err" "await:main menu opened;settle;close"
grep -q '^quenta: main menu opened' "$work/first.err" || { cat "$work/first.err" >&2; fail "the first start did not open the main menu"; }
step "first start opened the main menu"

# The demo engine through boxsim on a pseudo-terminal of the root.
mkdir -p "$root/tmp/box"
cp "$build/bin/boxsim" "$root/tmp/box/"
cp -r data/vehicles "$root/tmp/box/"
chroot "$root" /tmp/box/boxsim --vehicle /tmp/box/vehicles/demo.vehicle --descriptions /tmp/box/vehicles \
  >"$work/boxsim.out" 2>"$work/boxsim.err" &
box_pid=$!
port=
for _ in $(seq 1 100); do
  port=$(head -n 1 "$work/boxsim.out" 2>/dev/null || true)
  [ -n "$port" ] && break
  kill -0 "$box_pid" 2>/dev/null || fail "boxsim ended: $(cat "$work/boxsim.err")"
  sleep 0.1
done
[ -n "$port" ] || fail "boxsim named no port"
mkdir -p "$root/root/.config/quenta"
{
  echo "; Quenta settings"
  echo '[Software\KTW\Pass-Thru Zeph32\Setting\COM]'
  echo '"BaudRate"=dword:0000e100'
  echo "\"ComPort\"=\"$port\""
} >"$root/root/.config/quenta/settings.reg"
run_quenta "$work/engine.err" "await:main menu opened;click:Start diagnosis;click:Engine;await:ecu opened;await:frame number asked;awaitdialog;dialog:cancel;await:frame number kept;settle;close"
grep -q '^quenta: ecu identified 23710-00A0 23710-00P00' "$work/engine.err" ||
  { cat "$work/engine.err" >&2; fail "Start diagnosis did not identify the demo engine"; }
kill "$box_pid" 2>/dev/null || true
wait "$box_pid" 2>/dev/null || true
box_pid=
step "identified the demo engine through the installed library"

# Reinstall: the driver is already in the store.
in_root dpkg -i /tmp/quenta.deb >"$work/reinstall.log" 2>&1 || { cat "$work/reinstall.log" >&2; fail "reinstall"; }
grep -q "driver is up to date" "$work/reinstall.log" || { cat "$work/reinstall.log" >&2; fail "reinstall ran the driver installer again"; }
[ "$(grep -c '"FunctionLibrary"="/opt/quenta/bin/libzeph32.so"' "$settings")" = 1 ] || fail "reinstalling doubled the registration"
[ "$(grep -c '"FunctionLibrary"="/opt/quenta/bin/libelmlink.so"' "$settings")" = 1 ] || fail "reinstalling doubled the ELM327 registration"

# Upgrade to 1.0.1: the same package with a higher version.
dpkg-deb -R "$deb" "$work/next"
sed -i 's/^Version: .*/Version: 1.0.1/' "$work/next/DEBIAN/control"
dpkg-deb --root-owner-group -Zgzip -b "$work/next" "$root/tmp/quenta-next.deb" >/dev/null
in_root dpkg -i /tmp/quenta-next.deb >"$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log" >&2; fail "upgrade"; }
[ "$(in_root dpkg-query -W -f='${Version}' quenta)" = 1.0.1 ] || fail "the upgrade did not take"
grep -q '"FunctionLibrary"="/opt/quenta/bin/libzeph32.so"' "$settings" || fail "the upgrade lost the registration"
grep -q '"FunctionLibrary"="/opt/quenta/bin/libelmlink.so"' "$settings" || fail "the upgrade lost the ELM327 registration"
step "reinstalled and upgraded"

in_root dpkg -r quenta >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "remove"; }
[ ! -e "$root/opt/quenta" ] || fail "remove left /opt/quenta: $(find "$root/opt/quenta")"
! grep -q 'Zeph32\|libzeph32\|ELM327\|libelmlink' "$settings" || fail "remove left a registration: $(cat "$settings")"
grep -q '"FunctionLibrary"="/usr/lib/other/libcable.so"' "$settings" || fail "remove took the other registration"
in_root dpkg -P quenta >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "purge"; }
grep -q '"FunctionLibrary"="/usr/lib/other/libcable.so"' "$settings" || fail "purge took the other registration"

# Without another registration, purge leaves nothing the package made.
rm -f "$settings" "$root/etc/opt/quenta/settings.lock"
rmdir "$root/etc/opt/quenta" "$root/etc/opt"
# This time the udev rule's folder cannot be used: the failed driver
# installation is reported and the package still installs.
in_root env QUENTA_UDEV_RULES_DIR=/proc/quenta-rules dpkg -i /tmp/quenta.deb >"$work/again.log" 2>&1 ||
  { cat "$work/again.log" >&2; fail "a failed driver installation stopped the package"; }
grep -q "driver could not be installed" "$work/again.log" || { cat "$work/again.log" >&2; fail "the failed driver installation was not reported"; }
[ "$(in_root dpkg-query -W -f='${Status}' quenta)" = "install ok installed" ] || fail "the package is not installed after the driver failed"
in_root dpkg -P quenta >"$work/purge2.log" 2>&1 || { cat "$work/purge2.log" >&2; fail "second purge"; }
left=$(cd "$root" && find . -path ./proc -prune -o -path ./dev -prune -o -path ./var/lib/dpkg -prune \
  -o -path ./var/log -prune -o -path ./var/cache -prune -o -path ./tmp -prune -o -path ./root -prune \
  -o \( -iname '*quenta*' -o -path ./etc/opt -o -path './opt/*' \) -print)
[ -z "$left" ] || fail "purge left: $left"
step "removed and purged cleanly"

# The root as it stands now (the dependencies installed, the package purged)
# for the next run.
if [ ! -f "$deps_tar" ]; then
  rm -f "$cache"/bookworm-deps-*.tar
  tar -C "$root" --exclude=./proc --exclude=./dev --exclude=./tmp --exclude=./var/cache/apt/archives \
    --exclude=./var/lib/apt/lists -cf "$deps_tar.new" . && mv "$deps_tar.new" "$deps_tar"
fi
echo "package-test: passed in $(($(date +%s) - start_time)) s"
