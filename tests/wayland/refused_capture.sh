#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless sway, with the stand-in desktop answering no to the
# screenshot question: the hot key asks it once, no editor opens, the
# permission toast says what to do, and the clipboard keeps what it had.
#   refused_capture.sh TAVIK INPUT
set -euo pipefail
tavik=$1 input=$2
source "$(dirname "$0")/wayland_lib.sh"

# The accessibility bus, read as a screen reader reads it.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

printf 'kept through a refusal' | wl-copy
start_tavik
asked() { [[ -s $base/logs/consent.log ]]; }
press_area_hot_key asked
/usr/bin/python3 "$(dirname "$0")/atspi.py" shown "refuse.*Allow" 10 ||
    fail "no toast said the screenshot was refused"
overlay_gone || fail "an editor opened although the screenshot was refused"
[[ $(wl-paste -n) == 'kept through a refusal' ]] || fail "the clipboard lost what it had"
echo "ok: a refused screenshot shows the toast and loses nothing"

# Refused once, the desktop keeps its answer: the next hot key asks nobody.
"$input" key ctrl+shift+2
sleep 1
[[ $(wc -l <"$base/logs/consent.log") == 1 ]] || fail "the refusal was asked again"
overlay_gone || fail "an editor opened on the second refusal"
echo "ok: a remembered refusal is not asked again"

"$tavik" quit
wait "$tavik_pid" || fail "tavik quit with status $?"
