#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Many area captures in a row through the hot key, as a user makes them over
# a day: each ends with Ctrl+C after a drag (the clipboard then holds exactly
# that part of the screen) or with Escape, before or after a drag (the
# clipboard keeps what it had). The tray program must stay up and give its
# memory back: its RSS after the rounds is within 5 MB of the RSS after a
# few warm-up captures, which already hold the caches of first use.
# Usage: hotkey_soak.sh PATH/TO/tavik [ROUNDS] [--no-memory-check]
# (default 200 rounds; needs DISPLAY, a window manager, xdotool, xclip and
# ImageMagick). --no-memory-check for a sanitized build, whose allocator holds
# freed blocks back on purpose: its RSS tells nothing about leaks.
set -euo pipefail

tavik=$1
rounds=${2:-200}
memory_check=$([[ ${3:-} == --no-memory-check ]] && echo 0 || echo 1)
warmup=5
slack_kb=5120
e2e_tools="import convert"
source "$(dirname "$0")/e2e_lib.sh"

e2e_cleanup() { show_plain_desktop; }

show_fractal_desktop
sleep 0.3
# The desktop stays as it is: one reference, in a form read without decoding.
import -window root "$scratch/screen.mpc"

start_tavik

# kB of the tray program: "rss pss" from smaps_rollup.
memory() {
    awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } END { print r, p }' "/proc/$tavik_pid/smaps_rollup"
}
peak_kb=0
note_peak() {
    local rss
    read -r rss _ < <(memory)
    ((rss > peak_kb)) && peak_kb=$rss
    return 0
}

# The frozen screen rightly holds a toast still up from the round before;
# the reference does not, so an area it reaches waits until it has gone.
toast_clear_of() {
    local x=$1 y=$2 w=$3 h=$4 tx ty tw th
    while read -r tx ty tw th; do
        [[ -n $tx ]] || continue
        ((tx < x + w && x < tx + tw && ty < y + h && y < ty + th)) && return 1
    done < <(toasts)
    return 0
}

clipboard_md5() { { xclip -selection clipboard -t image/png -o 2>/dev/null || true; } | md5sum; }

# Round $1 in the open overlay: x y w h, and how it ends.
copy_round() {
    local n=$1 x=$2 y=$3 w=$4 h=$5
    clear_clipboard
    drag_area "$x" "$y" "$w" "$h"
    xdotool key ctrl+c
    wait_for 10 clipboard_has_png || fail "round $n: no PNG on the clipboard"
    wait_for 5 overlay_gone || fail "round $n: the overlay stayed up after Ctrl+C"
    wait_for 2 toast_up || fail "round $n: no toast after the copy"
    clipboard_is "round $n" "$w" "$h" "$x,$y" "$scratch/screen.mpc" -crop "${w}x${h}+${x}+${y}" +repage
}

escape_round() {
    local n=$1 x=$2 y=$3 w=$4 h=$5 drag=$6 before
    before=$(clipboard_md5)
    ((drag)) && drag_area "$x" "$y" "$w" "$h"
    xdotool key Escape
    wait_for 5 overlay_gone || fail "round $n: Escape left the overlay up"
    # A copy would have been placed before the overlay closed; give it a moment anyway.
    sleep 0.1
    [[ $(clipboard_md5) == "$before" ]] || fail "round $n: Escape changed the clipboard"
}

# An area that differs every round, somewhere on the screen, now and then at
# its edges; the pointer's last pixel is screen_w - 1, so x + w stays below it.
RANDOM=2718
round() {
    local n=$1
    local w=$((24 + RANDOM % 900)) h=$((24 + RANDOM % 600))
    local x=$((RANDOM % (screen_w - w))) y=$((RANDOM % (screen_h - h)))
    ((n % 11 == 0)) && x=0
    ((n % 13 == 0)) && y=$((screen_h - 1 - h))
    local ending=$((n % 4))
    if ((ending % 2 == 0)); then
        wait_for 3 toast_clear_of "$x" "$y" "$w" "$h" || fail "round $n: the toast stayed up"
    fi
    xdotool key ctrl+shift+2
    wait_for 5 overlay_up || fail "round $n: ctrl+shift+2 opened no overlay"
    case $ending in
    1) escape_round "$n" "$x" "$y" "$w" "$h" 1 ;;
    3) escape_round "$n" "$x" "$y" "$w" "$h" 0 ;;
    *) copy_round "$n" "$x" "$y" "$w" "$h" ;;
    esac
    kill -0 "$tavik_pid" 2>/dev/null || fail "round $n: tavik is gone"
    note_peak
}

# The hot keys are taken a moment after the socket answers: press until the
# first overlay comes, then leave it.
open_overlay_by_hot_key
xdotool key Escape
wait_for 5 overlay_gone || fail "Escape did not close the first overlay"

for ((n = 1; n <= warmup; n++)); do round "$n"; done
read -r rss_start pss_start < <(memory)

started=$SECONDS
for ((n = warmup + 1; n <= warmup + rounds; n++)); do round "$n"; done
took=$((SECONDS - started))
# Whatever Qt frees late (deleteLater, timers) has had its moment.
sleep 1
read -r rss_end pss_end < <(memory)
note_peak
hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$tavik_pid/status")

echo "rounds: $rounds in ${took} s ($((rounds * 60 / (took > 0 ? took : 1))) a minute), every one right"
echo "RSS kB: start $rss_start end $rss_end peak $peak_kb (high-water mark $hwm)"
echo "PSS kB: start $pss_start end $pss_end"
((!memory_check || rss_end - rss_start <= slack_kb)) ||
    fail "RSS grew by $((rss_end - rss_start)) kB over $rounds rounds"

"$tavik" quit || fail "tavik quit exited with $?"
status=0
wait "$tavik_pid" || status=$?
# A crash would end it by a signal: 128 and the signal's number.
[[ $status == 0 ]] || fail "tavik ended with status $status"
echo "ok: $rounds captures, tavik ended cleanly"
