#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as installed, not as built: `cmake --install` into a staging
# root (DESTDIR) under a prefix other than the configured one, then the
# installed `tavik` runs, starts the installed `tavik-desktop` from libexec
# on the test display, and hands it requests through its socket.
# Usage: installed_program.sh BUILD_DIR APPLICATION_ID
set -euo pipefail

build=$1
app_id=$2
tavik=unset
source "$(dirname "$0")/../e2e/e2e_lib.sh"

root=$scratch/root
prefix="/opt/tavik test"
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
installed=$root$prefix
tavik=$installed/bin/tavik

for file in bin/tavik libexec/tavik/tavik-desktop sbin/tavik-upload-server \
    "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$app_id.svg" \
    "share/icons/hicolor/symbolic/apps/$app_id-symbolic.svg" \
    "share/icons/hicolor/16x16/apps/$app_id.png" "share/icons/hicolor/512x512/apps/$app_id.png" \
    share/man/man1/tavik.1.gz share/man/man8/tavik-upload-server.8.gz \
    lib/systemd/system/tavik-upload-server.service; do
    [[ -s $installed/$file ]] || fail "$file is not installed"
done
file "$installed/share/icons/hicolor/512x512/apps/$app_id.png" | grep -q '512 x 512' ||
    fail "the 512 pixel icon is not 512 pixels"
# Nothing may lead back into the build folder: no run path in the programs.
for program in bin/tavik libexec/tavik/tavik-desktop sbin/tavik-upload-server; do
    ! readelf -d "$installed/$program" | grep -qE 'RPATH|RUNPATH' || fail "$program keeps a run path"
done
grep -qxF "ExecStart=$prefix/sbin/tavik-upload-server \\" \
    "$installed/lib/systemd/system/tavik-upload-server.service" ||
    fail "the systemd unit does not start the installed service"
echo "ok: installed under $prefix"

[[ $("$tavik" --version) == "tavik "* ]] || fail "the installed tavik --version printed no version"
echo "ok: $("$tavik" --version)"

start_tavik
desktop=$(readlink "/proc/$tavik_pid/exe")
[[ $desktop == "$installed/libexec/tavik/tavik-desktop" ]] ||
    fail "tavik became $desktop, not the installed tavik-desktop"
echo "ok: the installed tavik started the installed tavik-desktop"

# The running copy answers a request from the installed command and shows its
# window under the application id, by which the desktop finds the entry.
"$tavik" settings || fail "tavik settings exited with $?"
settings() { xdotool search --onlyvisible --name '^Tavik Settings$' 2>/dev/null | head -1; }
settings_up() { [[ -n $(settings) ]]; }
wait_for 10 settings_up || fail "tavik settings showed no settings window"
window=$(settings)
xprop -id "$window" WM_CLASS | grep -q '"Tavik"' || fail "WM_CLASS is $(xprop -id "$window" WM_CLASS)"
echo "ok: the running copy showed its settings ($(xprop -id "$window" WM_CLASS))"

"$tavik" quit || fail "tavik quit exited with $?"
wait_for 5 bash -c "! kill -0 $tavik_pid 2>/dev/null" || fail "tavik quit did not end the running copy"
echo "ok: tavik quit"
