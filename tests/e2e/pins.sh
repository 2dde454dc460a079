#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pinned captures on a real X11 desktop: a marked-up area pinned with Ctrl+P
# floats where it was taken, and the screen then shows, pixel for pixel, what
# the editor's Ctrl+C copies of the same area with the same mark; the left
# button drags it, two pins stay up at once, Escape closes each.
# Usage: pins.sh PATH/TO/tavik   (needs DISPLAY, a window manager, xdotool,
# xclip and ImageMagick).
set -euo pipefail

tavik=$1
e2e_tools="import compare convert"
source "$(dirname "$0")/e2e_lib.sh"

e2e_cleanup() { show_plain_desktop; }
show_fractal_desktop
start_tavik

pins() { xdotool search --onlyvisible --name '^Pinned capture$' 2>/dev/null || true; }
pin_count() { pins | grep -c . || true; }
pins_are() { [[ $(pin_count) == "$1" ]]; }

# Fails unless the screen's (x, y, w, h) is, pixel for pixel, FILE.
screen_shows() {
    local name=$1 file=$2 x=$3 y=$4 w=$5 h=$6 diff
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$scratch/$name-screen.png"
    diff=$(compare -metric AE "$scratch/$name-screen.png" "$file" null: 2>&1 || true)
    [[ $diff == 0 ]]
}
expect_screen() {
    local name=$1
    # The window manager maps the pin a moment after the editor goes.
    wait_for 5 screen_shows "$@" ||
        fail "$name: the screen at $4,$5 differs from the pin in $(compare -metric AE \
            "$scratch/$1-screen.png" "$2" null: 2>&1 || true) pixels"
    echo "ok: $name"
}

# Opens the editor, selects (x, y, w, h) and draws the same arrow inside it
# each time, so two captures of the area come out the same.
capture_with_arrow() {
    local x=$1 y=$2 w=$3 h=$4
    xdotool mousemove $((x + 10)) $((y + 10))
    open_overlay_by_hot_key
    drag_area "$x" "$y" "$w" "$h"
    sleep 0.3
    xdotool mousemove $((x + w / 4)) $((y + h / 4)) mousedown 1
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    xdotool mousemove $((x + w * 3 / 4)) $((y + h * 2 / 3)) mouseup 1
    sleep 0.2
}

# The editor's own image of the area with its mark: what a pin must show.
copy_reference() {
    local name=$1 x=$2 y=$3 w=$4 h=$5
    clear_clipboard
    capture_with_arrow "$x" "$y" "$w" "$h"
    xdotool key ctrl+c
    wait_for 10 clipboard_has_png || fail "$name: no PNG on the clipboard"
    wait_for 5 overlay_gone || fail "$name: the overlay stayed up after Ctrl+C"
    xclip -selection clipboard -t image/png -o >"$scratch/$name-ref.png"
    # Not the bare screen: the mark is in the image.
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$scratch/$name-bare.png"
    [[ $(compare -metric AE "$scratch/$name-ref.png" "$scratch/$name-bare.png" null: 2>&1 || true) != 0 ]] ||
        fail "$name: the arrow is not in the copied image"
    # The "Image copied" toast has its time before the next capture.
    sleep 1.5
}

pin_area() {
    local name=$1 count=$2 x=$3 y=$4 w=$5 h=$6
    capture_with_arrow "$x" "$y" "$w" "$h"
    xdotool key ctrl+p
    wait_for 5 overlay_gone || fail "$name: Ctrl+P left the editor up"
    wait_for 5 pins_are "$count" || fail "$name: $(pin_count) pins up, expected $count"
}

# 1. A pin is the editor's copy of the area, at the area's place.
copy_reference first 200 150 300 200
pin_area first 1 200 150 300 200
# The pointer away from the pin: the screen is compared without it.
xdotool mousemove 1000 700
expect_screen "pinned where it was taken" "$scratch/first-ref.png" 200 150 300 200

# 2. The left button drags it, and it stays pixel for pixel.
xdotool mousemove 260 190 mousedown 1
xdotool mousemove 280 220
xdotool mousemove 310 250 mouseup 1
xdotool mousemove 1000 700
expect_screen "dragged 50,60 further" "$scratch/first-ref.png" 250 210 300 200

# 3. A second pin beside it; both show.
copy_reference second 900 500 240 160
pin_area second 2 900 500 240 160
xdotool mousemove 1500 900
expect_screen "second pin where it was taken" "$scratch/second-ref.png" 900 500 240 160
expect_screen "first pin still up" "$scratch/first-ref.png" 250 210 300 200

# 4. Escape closes the pin that has the keyboard, and only that one.
second=$(pins | while read -r id; do
    xdotool getwindowgeometry "$id" | grep -q 'Position: 900,500' && echo "$id"; done)
[[ -n $second ]] || fail "no pin at 900,500"
xdotool mousemove 1000 560 click 1
sleep 0.3
xdotool key Escape
wait_for 5 pins_are 1 || fail "Escape left $(pin_count) pins up"
expect_screen "first pin untouched by the other's Escape" "$scratch/first-ref.png" 250 210 300 200
xdotool mousemove 400 300 click 1
sleep 0.3
xdotool key Escape
wait_for 5 pins_are 0 || fail "Escape left the last pin up"
xdotool mousemove 1000 700
import -window root -crop "300x200+250+210" +repage "$scratch/after.png"
[[ $(compare -metric AE "$scratch/after.png" "$scratch/first-ref.png" null: 2>&1 || true) != 0 ]] ||
    fail "the pin's pixels are still on the screen"
echo "ok: Escape closes each pin"
kill -0 "$tavik_pid" || fail "tavik is gone"
