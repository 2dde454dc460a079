#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two monitors side by side with different scales: a full-screen capture of
# the monitor under the pointer and an area on each, copied with Ctrl+C, are
# the monitor's own pixels, compared with the same region of the X screen
# taken by ImageMagick. Runs on an X server of its own, one wide screen cut
# into two RandR monitors, which Qt lists as two screens.
# Usage: two_monitors.sh PATH/TO/tavik   (needs Xvfb, xrandr, openbox,
# xdotool, xclip and ImageMagick)
set -euo pipefail

tavik=$1
e2e_tools="Xvfb xrandr openbox import convert"
source "$(dirname "$0")/e2e_lib.sh"

# Monitors in X pixels: a 2560x1440 one on the left, a 1920x1080 one to its
# right, tops aligned; the screen below the right one belongs to neither.
left=(0 0 2560 1440)
right=(2560 0 1920 1080)

exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 4480x1440x24 -nolisten tcp +extension MIT-SHM -noreset \
    >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <&5 || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
pids+=($!)
read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# Monitors a client sets live as long as the server does not reset, which it
# does when its last client leaves (hence -noreset); they must be there before
# Qt starts. The first monitor takes the screen's one output, so that the
# server's own monitor for that output goes away.
monitor_arg() { echo "$3/$(($3 * 254 / 960))x$4/$(($4 * 254 / 960))+$1+$2"; }
xrandr --setmonitor LEFT "$(monitor_arg "${left[@]}")" screen >/dev/null
xrandr --setmonitor RIGHT "$(monitor_arg "${right[@]}")" none >/dev/null
monitors=$(xrandr --listmonitors)
[[ $monitors == *"Monitors: 2"*LEFT*RIGHT* || $monitors == *"Monitors: 2"*RIGHT*LEFT* ]] ||
    fail "xrandr did not take the two monitors: $monitors"

show_fractal_desktop

# The overlay on a monitor: a visible window named Tavik that covers exactly
# its pixels; at 1.5 a 2560-pixel monitor is no whole number of points, and a
# window sized in points would reach a pixel into the next monitor.
overlay_on() {
    local x=$1 y=$2 w=$3 h=$4 id
    for id in $(xdotool search --onlyvisible --name '^Tavik$' 2>/dev/null); do
        xdotool getwindowgeometry --shell "$id" 2>/dev/null | awk -F= -v x="$x" -v y="$y" -v w="$w" -v h="$h" '
            { v[$1] = $2 }
            END { exit !(v["X"] == x && v["Y"] == y && v["WIDTH"] == w && v["HEIGHT"] == h) }' &&
            return 0
    done
    return 1
}
no_overlay() { [[ -z $(xdotool search --onlyvisible --name '^Tavik$' 2>/dev/null | head -1) ]]; }
no_toast() { ! toast_up; }

# Copies what is selected in the overlay and compares it with the region
# (x, y, w, h) of the X screen taken before the overlay opened.
copy_and_compare() {
    local name=$1 x=$2 y=$3 w=$4 h=$5
    xdotool key ctrl+c
    wait_for 10 clipboard_has_png || fail "$name: no PNG on the clipboard"
    wait_for 5 no_overlay || fail "$name: the overlay stayed up after Ctrl+C"
    clipboard_is "$name" "$w" "$h" "$x,$y" "$scratch/reference.png"
    echo "ok: $name (${w}x${h} at $x,$y, pixel for pixel)"
}

reference() {
    wait_for 3 no_toast || fail "the toast of the last copy stayed up"
    import -window root -crop "${3}x${4}+${1}+${2}" +repage "$scratch/reference.png"
}

# The whole monitor under the pointer through the full-screen hot key.
full_screen() {
    local name=$1 x=$2 y=$3 w=$4 h=$5
    reference "$x" "$y" "$w" "$h"
    xdotool mousemove $((x + w / 3)) $((y + h / 3))
    xdotool key ctrl+shift+1
    wait_for 5 overlay_on "$x" "$y" "$w" "$h" || fail "$name: no overlay over the monitor at $x,$y"
    copy_and_compare "$name" "$x" "$y" "$w" "$h"
}

# An area given in points of a monitor at `scale`; multiples of 4 points are
# whole pixels at 1.25, 1.5 and 1.75, so the expected pixels are exact.
area() {
    local name=$1 ox=$2 oy=$3 ow=$4 oh=$5 scale=$6 px=$7 py=$8 pw=$9 ph=${10}
    local x y w h
    read -r x y w h < <(awk -v s="$scale" -v ox="$ox" -v oy="$oy" \
        -v a="$px" -v b="$py" -v c="$pw" -v d="$ph" 'BEGIN { print ox + a * s, oy + b * s, c * s, d * s }')
    reference "$x" "$y" "$w" "$h"
    xdotool mousemove $((x + 5)) $((y + 5))
    xdotool key ctrl+shift+2
    wait_for 5 overlay_on "$ox" "$oy" "$ow" "$oh" || fail "$name: no overlay over the monitor at $ox,$oy"
    drag_area "$x" "$y" "$w" "$h"
    sleep 0.2
    copy_and_compare "$name" "$x" "$y" "$w" "$h"
}

# Every scale the team checks, each on either side beside another.
for scales in "1.5 1" "1 1.75" "1.75 1.25"; do
    read -r left_scale right_scale <<<"$scales"
    export QT_SCREEN_SCALE_FACTORS="LEFT=$left_scale;RIGHT=$right_scale"
    start_tavik
    xdotool mousemove 100 100
    open_overlay_by_hot_key overlay_on "${left[@]}"
    xdotool key Escape
    wait_for 5 no_overlay || fail "Escape did not close the first overlay"
    tag="left $left_scale, right $right_scale"
    full_screen "full screen left ($tag)" "${left[@]}"
    full_screen "full screen right ($tag)" "${right[@]}"
    area "area left ($tag)" "${left[@]}" "$left_scale" 100 60 400 240
    area "area right ($tag)" "${right[@]}" "$right_scale" 200 120 320 180
    "$tavik" quit || fail "tavik quit exited with $?"
    wait "$tavik_pid" || fail "tavik ended with status $?"
done
