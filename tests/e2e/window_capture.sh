#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Picking a window on a real X11 desktop, among real windows of other
# programs: an xterm in openbox's frame and a GTK 3 dialog that draws its own
# frame. Hovering over each and clicking selects it whole, and Ctrl+C copies
# exactly its pixels; `tavik window --output -` gives the active window's.
# The truth is the screen as ImageMagick takes it, cut to the window's
# rectangle as xwininfo and the window's own properties give it.
# Usage: window_capture.sh PATH/TO/tavik   (needs DISPLAY, a window manager,
# xdotool, xclip, xterm, zenity and ImageMagick).
set -euo pipefail

tavik=$1
e2e_tools="import compare xwininfo xprop xterm zenity"
source "$(dirname "$0")/e2e_lib.sh"

socket=$XDG_RUNTIME_DIR/tavik-$(id -u)-${DISPLAY//[^A-Za-z0-9._-]/_}

e2e_cleanup() {
    [[ -S $socket ]] && "$tavik" quit
    show_plain_desktop
}

show_fractal_desktop
start_tavik

# The four numbers of a CARDINAL[4] property of window $1 (left, right, top,
# bottom), or 0 0 0 0 when it has none.
extents() {
    local values
    values=$(xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]*= //p' | tr -d ',')
    echo "${values:-0 0 0 0}"
}

# "x y w h" of window $1 as the user sees it: the client's rectangle from
# xwininfo, with the frame the window manager draws around it, without the
# shadow a window that draws its own frame puts around itself.
window_rect() {
    local id=$1 x y w h l r t b gl gr gt gb
    read -r x y w h < <(xwininfo -id "$id" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }')
    read -r l r t b < <(extents "$id" _NET_FRAME_EXTENTS)
    read -r gl gr gt gb < <(extents "$id" _GTK_FRAME_EXTENTS)
    echo $((x - l + gl)) $((y - t + gt)) $((w + l + r - gl - gr)) $((h + t + b - gt - gb))
}

# The window named $1, once it shows.
find_window() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
        [[ -n $id ]] && break
        sleep 0.1
    done
    [[ -n $id ]] || fail "no window named $1 came up"
    echo "$id"
}

xterm -T tavik-e2e-xterm -geometry 70x20+120+140 -bg '#203040' -fg '#f0e0a0' \
    -e sh -c 'printf "A terminal with text to pick.\n"; ls -l /; exec sleep 600' &
pids+=($!)
GTK_CSD=1 zenity --info --title=tavik-e2e-gtk --text="A dialog that draws its own frame." \
    >/dev/null 2>&1 &
pids+=($!)
terminal=$(find_window '^tavik-e2e-xterm$')
dialog=$(find_window '^tavik-e2e-gtk$')
# Apart from each other and from the screen's edges.
xdotool windowmove --sync "$dialog" 1100 300
sleep 1 # both drawn, the window manager done with its frames

read -r tx ty tw th < <(window_rect "$terminal")
read -r dx dy dw dh < <(window_rect "$dialog")
echo "terminal at $tx,$ty ${tw}x${th} (frame $(extents "$terminal" _NET_FRAME_EXTENTS))"
echo "dialog at $dx,$dy ${dw}x${dh} (frame $(extents "$dialog" _NET_FRAME_EXTENTS)," \
    "own frame $(extents "$dialog" _GTK_FRAME_EXTENTS))"

# Opens the overlay with the pointer over the middle of (x, y, w, h), moves a
# little as a hand does, clicks, copies, and compares with the screen.
pick_and_compare() {
    local name=$1 x=$2 y=$3 w=$4 h=$5
    local cx=$((x + w / 2)) cy=$((y + h / 2))
    xdotool mousemove "$cx" "$cy"
    sleep 0.3
    import -window root "$scratch/screen.png"
    clear_clipboard
    "$tavik" area || fail "$name: tavik area exited with $?"
    wait_for 10 overlay_up || fail "$name: no overlay"
    xdotool mousemove $((cx + 3)) $((cy + 2))
    sleep 0.2
    xdotool click 1
    sleep 0.2
    xdotool key ctrl+c
    wait_for 10 clipboard_has_png || fail "$name: no PNG on the clipboard"
    wait_for 5 overlay_gone || fail "$name: the overlay stayed up after Ctrl+C"
    clipboard_is "$name" "$w" "$h" "$x,$y" "$scratch/screen.png" -crop "${w}x${h}+${x}+${y}" +repage
    echo "ok: $name: hover and click selected ${w}x${h} at $x,$y, pixel for pixel"
}

pick_and_compare "xterm in a frame" "$tx" "$ty" "$tw" "$th"
pick_and_compare "GTK dialog with its own frame" "$dx" "$dy" "$dw" "$dh"

# The active window straight to standard output, without the editor.
window_to_stdout() {
    local name=$1 id=$2 x y w h
    xdotool windowactivate --sync "$id"
    sleep 0.5 # the frame redrawn as active
    read -r x y w h < <(window_rect "$id")
    import -window root "$scratch/screen.png"
    "$tavik" window --output - >"$scratch/window.png" 2>"$scratch/err" ||
        fail "$name: tavik window --output - exited with $?: $(cat "$scratch/err")"
    overlay_gone || fail "$name: tavik window --output opened the editor"
    local got
    got=$(convert "$scratch/window.png" -format '%wx%h ' -write info:- \
        \( "$scratch/screen.png" -crop "${w}x${h}+${x}+${y}" +repage \) \
        -metric AE -compare -format '%[distortion]' info: 2>&1) || true
    [[ $got == "${w}x${h} 0" ]] ||
        fail "$name: tavik window gave ${got% *} with ${got#* } pixels off, expected ${w}x${h} at $x,$y"
    echo "ok: $name: tavik window --output - gave ${w}x${h} at $x,$y, pixel for pixel"
}

window_to_stdout "active xterm" "$terminal"
window_to_stdout "active GTK dialog" "$dialog"
