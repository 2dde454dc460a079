#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless KWin: Tavik's hot keys reach KDE's shortcut settings through
# the global shortcuts portal, one fires when KDE invokes it, and a key
# another program holds is told as not working.
#   kde_hot_keys.sh TAVIK
set -euo pipefail
tavik=$1
# shellcheck source=wayland_lib.sh
source "$(dirname "$0")/wayland_lib.sh"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
atspi() { /usr/bin/python3 "$(dirname "$0")/atspi.py" "$@"; }
# Without a Plasma shell nothing turns the desktop's accessibility on, and Qt
# waits for that before it shows its windows to AT-SPI.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Another program holds Ctrl+Shift+2, the area capture's key. A key sequence
# goes as all four of its chords: KWin aborts on fewer.
kglobalaccel() {
    gdbus call --session --dest org.kde.kglobalaccel --object-path "$1" --method "$2" "${@:3}"
}
kglobalaccel /kglobalaccel org.kde.KGlobalAccel.doRegister "['other', 'hold', 'Other', 'Hold']" \
    >/dev/null
kglobalaccel /kglobalaccel org.kde.KGlobalAccel.setForeignShortcutKeys \
    "['other', 'hold', 'Other', 'Hold']" "[([$((0x04000000 | 0x02000000 | 0x32)), 0, 0, 0],)]" \
    >/dev/null || fail "could not give Ctrl+Shift+2 to another component"

start_tavik
keys_of() { kglobalaccel /kglobalaccel org.kde.KGlobalAccel.shortcutKeys "['tavik', '$1', 'tavik', '$2']"; }
bound() { keys_of capture-full-screen 'Capture full screen' | grep -q '[0-9]'; }
wait_for 20 bound || fail "KDE holds no key for the full screen capture: $(keys_of capture-full-screen x)"
echo "ok: the full screen capture's key is KDE's: $(keys_of capture-full-screen x)"

kglobalaccel /component/tavik org.kde.kglobalaccel.Component.invokeShortcut capture-full-screen \
    >/dev/null
atspi shown '^Copy image$' 20 >/dev/null || fail "KDE's shortcut opened no editor"
echo "ok: KDE's shortcut started the full screen capture"

grep -q 'KDE gave capture-area no Ctrl+Shift+2' "$scratch/tavik.log" ||
    fail "the area capture's key, held by another program, was not told as failed"
echo "ok: the key another program holds was told as not working"

"$tavik" quit
wait "$tavik_pid" || fail "tavik quit with status $?"
