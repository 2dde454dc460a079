#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless sway with a second, smaller output right of the first: the
# hot key with the pointer there opens the editor on that output alone, with
# keyboard focus and no click, and what it copies is grim's shot of the same
# area; a full-screen capture from a script is that whole output.
#   two_outputs.sh TAVIK INPUT
set -euo pipefail
tavik=$1 input=$2
source "$(dirname "$0")/wayland_lib.sh"

swaymsg create_output >/dev/null
swaymsg output HEADLESS-2 resolution 1280x720 position 1920 0 >/dev/null
second_output_up() { swaymsg -t get_outputs | jq -e '.[] | select(.name == "HEADLESS-2"
    and .rect.width == 1280 and .rect.x == 1920)' >/dev/null; }
wait_for 10 second_output_up || fail "the second output did not come up"
pointer() { "$input" --extent 3200x1080 "$@"; }

show_fractal_background
swaymsg output HEADLESS-2 bg "$scratch/desk.png" center >/dev/null
sleep 0.5
start_tavik

grim -g '2000,100 300x250' "$scratch/reference.png"
pointer move 2500 300
overlay_on_second() { tavik_windows | grep -q '^1920 0 1280 720 '; }
for _ in $(seq 10); do
    pointer key ctrl+shift+2
    wait_for 3 overlay_on_second && break
done
overlay_on_second || fail "no editor on the second output: $(tavik_windows)"
overlay_up && fail "an editor opened on the first output as well"
pointer drag 2000 100 2300 350 key ctrl+c
closed() { ! overlay_on_second; }
wait_for 10 closed || fail "Ctrl+C left the editor open: the editor had no keyboard focus"
clipboard_has_png() { wl-paste -l 2>/dev/null | grep -qx image/png; }
wait_for 10 clipboard_has_png || fail "the clipboard holds no PNG after Ctrl+C"
wl-paste -t image/png >"$scratch/copied.png"
same_image "$scratch/copied.png" "$scratch/reference.png" "area on the second output"
echo "ok: the editor on the second output, its area equal to grim's shot"

# The reference without the toast of the copy: Tavik's shot leaves it out.
wait_for 15 no_tavik_window || fail "Tavik's windows stayed up: $(tavik_windows)"
grim -o HEADLESS-2 "$scratch/output.png"
"$tavik" fullscreen --output "$scratch/full.png" || fail "tavik fullscreen failed"
same_image "$scratch/full.png" "$scratch/output.png" "full screen of the second output"
echo "ok: a full-screen capture is the output under the pointer, at its size"

"$tavik" quit
wait "$tavik_pid" || fail "tavik quit with status $?"
