#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages of an already built tree, made by cpack into a scratch
# folder and checked by lintian: no errors. The warnings are printed.
# Usage: debian_packages.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack lintian dpkg-shlibdeps fakeroot; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
scratch=$(mktemp -d /tmp/tavik-deb.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
shopt -s nullglob
debs=("$scratch"/*.deb)
[[ ${#debs[@]} == 2 ]] || { echo "FAIL: expected two packages, got: ${debs[*]}"; exit 1; }
for deb in "${debs[@]}"; do
    echo "--- $(basename "$deb")"
    dpkg-deb -f "$deb" Package Depends
    # The service's package must not drag in the desktop libraries.
    if [[ $(dpkg-deb -f "$deb" Package) == tavik-upload-server ]] &&
        dpkg-deb -f "$deb" Depends | grep -qiE 'qt6|libx'; then
        echo "FAIL: the service's package depends on desktop libraries"
        exit 1
    fi
done
# lintian refuses to run as root without --allow-root; it only reads here.
lintian --allow-root --tag-display-limit 0 "${debs[@]}" | tee "$scratch/lintian.log"
if grep -q '^E:' "$scratch/lintian.log"; then
    echo "FAIL: lintian reports errors"
    exit 1
fi
echo "ok: lintian reports no errors"
