#!/bin/sh
# Installs the package on the medium (its file name is the first argument).
# With LUMORA_DPKG_ROOT set: into that private root with its own package
# database and log, without administrator rights, leaving the machine's
# database alone: the package's scripts run without chroot and act under
# that root (DPKG_ROOT), and its dependencies are not looked for there.
# Otherwise into the machine (needs administrator rights: name the script
# with Operation=runas).
set -eu
package=${1:?usage: install.sh PACKAGE.deb}
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
export PATH
if [ -n "${LUMORA_DPKG_ROOT:-}" ]; then
  admin=$LUMORA_DPKG_ROOT/var/lib/dpkg
  mkdir -p "$admin/info" "$admin/updates" "$LUMORA_DPKG_ROOT/var/log"
  [ -e "$admin/status" ] || : >"$admin/status"
  exec dpkg --force-not-root --root="$LUMORA_DPKG_ROOT" --admindir="$admin" \
    --log="$LUMORA_DPKG_ROOT/var/log/dpkg.log" --force-script-chrootless --force-depends \
    -i -- "$package"
fi
exec dpkg -i -- "$package"
