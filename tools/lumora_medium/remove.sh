#!/bin/sh
# Removes the package again; LUMORA_DPKG_ROOT as for install.sh.
set -eu
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin
export PATH
if [ -n "${LUMORA_DPKG_ROOT:-}" ]; then
  admin=$LUMORA_DPKG_ROOT/var/lib/dpkg
  exec dpkg --force-not-root --root="$LUMORA_DPKG_ROOT" --admindir="$admin" \
    --log="$LUMORA_DPKG_ROOT/var/log/dpkg.log" --force-script-chrootless --purge quenta
fi
exec dpkg --purge quenta
