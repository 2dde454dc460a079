#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An area capture as a user makes it on a real X11 desktop: start tavik, ask
# for a capture (the hot key, a second `tavik area`, the tray menu), drag a
# selection, press Ctrl+C, and compare the clipboard's PNG with the same part
# of the screen taken independently by ImageMagick.
# Usage: area_capture.sh PATH/TO/tavik   (needs DISPLAY, a window manager,
# xdotool, xclip and ImageMagick; trayer for the tray menu case).
set -euo pipefail

tavik=$1
e2e_tools="xwininfo import compare"
source "$(dirname "$0")/e2e_lib.sh"

# Give the desktop its plain background back for the tests after this one.
e2e_cleanup() {
    convert -size 8x8 xc:black "$scratch/black.png" && display -window root "$scratch/black.png"
}

# Real content with detail everywhere, so that any offset or scaling shows.
convert -size "${screen_w}x${screen_h}" plasma:fractal -depth 8 "$scratch/desk.png"
# display(1) answers 1 even when it has set the background.
display -window root "$scratch/desk.png" || true

if command -v trayer >/dev/null; then
    trayer --edge top --align right --widthtype pixel --width 96 --height 32 --transparent false \
        >/dev/null 2>&1 &
    pids+=($!)
    sleep 0.5
fi

start_tavik

# Selects (x, y, w, h) in the open overlay, copies it and compares.
select_copy_compare() {
    local name=$1 x=$2 y=$3 w=$4 h=$5
    drag_area "$x" "$y" "$w" "$h"
    sleep 0.2
    xdotool key ctrl+c
    wait_for 10 clipboard_has_png || fail "$name: no PNG on the clipboard"
    wait_for 5 overlay_gone || fail "$name: the overlay stayed up after Ctrl+C"
    xclip -selection clipboard -t image/png -o >"$scratch/$name-clip.png"
    local size diff
    size=$(identify -format '%wx%h' "$scratch/$name-clip.png")
    [[ $size == "${w}x${h}" ]] || fail "$name: clipboard image is $size, expected ${w}x${h}"
    diff=$(compare -metric AE "$scratch/$name-clip.png" "$scratch/reference.png" null: 2>&1 || true)
    [[ $diff == 0 ]] || fail "$name: $diff pixels differ from the screen"
    echo "ok: $name (${w}x${h} at $x,$y, pixel for pixel)"
}

# The screen as it is before the overlay opens, cut to the region.
reference() {
    import -window root -crop "${3}x${4}+${1}+${2}" +repage "$scratch/reference.png"
}

# 1. The hot key opens the overlay with the keyboard already on it: Escape
#    closes it without any click.
xdotool mousemove 300 300
# The socket answers before the hot keys are taken (a slower build, such as
# the sanitized one, shows the gap): press again until the overlay comes.
for _ in $(seq 10); do
    xdotool key ctrl+shift+2
    wait_for 1 overlay_up && break
done
overlay_up || fail "ctrl+shift+2 opened no overlay"
xdotool key Escape
wait_for 5 overlay_gone || fail "Escape did not reach the overlay without a click"
echo "ok: hot key overlay takes the keyboard at once"

# 2. Hot key, drag, Ctrl+C.
clear_clipboard
reference 200 150 300 250
xdotool key ctrl+shift+2
wait_for 5 overlay_up || fail "ctrl+shift+2 opened no overlay"
select_copy_compare hotkey 200 150 300 250

# 3. `tavik area` from a second process, carried out by the running copy.
sleep 0.3
clear_clipboard
reference 640 360 417 233
"$tavik" area || fail "tavik area exited with $?"
wait_for 5 overlay_up || fail "tavik area opened no overlay"
kill -0 "$tavik_pid" || fail "the running copy is gone"
select_copy_compare command 640 360 417 233

# 4. The tray menu's "Capture Area", with a tray host.
if command -v trayer >/dev/null; then
    sleep 0.3
    clear_clipboard
    reference 100 500 321 199
    wait_for 5 tray_icon_shown || fail "the icon never appeared in the tray"
    read -r icon_x icon_y < <(tray_icon_centre)
    xdotool mousemove "$icon_x" "$icon_y" click 3
    sleep 0.5
    xdotool key Down Return
    wait_for 5 overlay_up || fail "the tray menu opened no overlay"
    # Above the panel: the window under the tray icon is now the overlay.
    xdotool mousemove "$icon_x" "$icon_y"
    eval "$(xdotool getmouselocation --shell)"
    [[ $(xdotool getwindowname "$WINDOW") == Tavik ]] &&
        xdotool getwindowgeometry "$WINDOW" | grep -q "Geometry: ${screen_w}x${screen_h}" ||
        fail "the overlay is not above the tray panel"
    select_copy_compare tray 100 500 321 199
else
    echo "skipped: tray menu (no trayer)"
fi

# A second plain start exits 0 and starts no capture (it opens the settings).
"$tavik" || fail "a second tavik exited with $?"
sleep 0.3
overlay_gone || fail "a second tavik brought something up"

"$tavik" quit || fail "tavik quit exited with $?"
wait_for 5 bash -c "! kill -0 $tavik_pid 2>/dev/null" || fail "tavik quit did not end the running copy"
echo "ok: tavik quit"
