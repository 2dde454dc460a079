#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless sway: an area dragged out after the hot key and copied with
# Ctrl+C is, pixel for pixel, what the compositor shows there (grim's shot
# of the same area); the link of an upload started with Return reaches the
# clipboard after the editor has gone; and so does a script's capture, which
# leaves out the toast that was up; that toast never takes the keyboard.
#   area_capture.sh TAVIK INPUT UPLOAD_SERVER CLIPBOARD_TOOL
set -euo pipefail
tavik=$1 input=$2 server=$3 clipboard_tool=$4
source "$(dirname "$0")/wayland_lib.sh"

start_upload_server "$server"

show_fractal_background
start_tavik

# 1. Hot key, drag, Ctrl+C. The start notice sits mid-screen and may go away
#    meanwhile, so the area keeps clear of it.
# The portal's shot shows the cursor, grim's does not: it waits in a corner.
"$input" move 1919 1079
grim -g '100,120 400x300' "$scratch/reference.png"
press_area_hot_key
"$input" drag 100 120 500 420 key ctrl+c
wait_for 10 overlay_gone || fail "Ctrl+C left the editor open"
clipboard_has_png() { wl-paste -l 2>/dev/null | grep -qx image/png; }
wait_for 10 clipboard_has_png || fail "the clipboard holds no PNG after Ctrl+C"
wl-paste -t image/png >"$scratch/copied.png"
same_image "$scratch/copied.png" "$scratch/reference.png" "area copied with Ctrl+C"
echo "ok: area through the hot key and Ctrl+C equals grim's shot"

# 2. Return uploads; the link comes after the editor has gone.
printf 'before the upload' | wl-copy
press_area_hot_key
"$input" drag 700 700 900 800 key return
wait_for 10 overlay_gone || fail "Return left the editor open"
link_copied() { wl-paste -n 2>/dev/null | grep -q "^https://127.0.0.1:$port/i/.*\.png$"; }
wait_for 20 link_copied || fail "no link on the clipboard after the upload: '$(wl-paste -n 2>&1)'"
curl -sf --cacert "$scratch/cert.pem" "$(wl-paste -n)" -o "$scratch/uploaded.png" ||
    fail "the link on the clipboard serves nothing"
[[ $(identify -format '%wx%h' "$scratch/uploaded.png") == 200x100 ]] ||
    fail "the uploaded image is $(identify -format '%wx%h' "$scratch/uploaded.png"), not 200x100"
echo "ok: the upload's link reached the clipboard after the editor had gone"

# 3. A script's capture to the clipboard: the tray program has had no input
#    for it, which a compositor asks before it takes a selection through the
#    toolkit's own clipboard. The toast of a copy just made is up: the
#    portal's shot would show it, so Tavik takes it down for the shot.
wait_for 15 no_tavik_window || fail "Tavik's windows stayed up: $(tavik_windows)"
# A window the user types into, which the toast must leave the keyboard to
# (sway focuses every new window but the first on a workspace).
"$clipboard_tool" --hold >"$scratch/holder.log" 2>&1 &
pids+=($!)
focused() { swaymsg -t get_tree | jq -r '.. | objects | select(.focused? == true) | .name'; }
holder_focused() { [[ $(focused) == "clipboard reader" ]]; }
wait_for 10 holder_focused || fail "the user's window never got the keyboard"
grim "$scratch/screen.png"
press_area_hot_key
"$input" drag 1500 100 1600 200 key ctrl+c
wait_for 10 overlay_gone || fail "Ctrl+C left the editor open"
toast_up() { [[ -n $(tavik_windows) ]]; }
wait_for 2 toast_up || fail "no toast after Ctrl+C"
sleep 0.2
holder_focused || fail "the toast took the keyboard: $(focused) has it"
echo "ok: the toast left the keyboard with the user's window"
printf 'before the script' | wl-copy
"$tavik" fullscreen --clipboard || fail "tavik fullscreen --clipboard failed"
wait_for 10 clipboard_has_png || fail "tavik fullscreen --clipboard left no PNG on the clipboard"
wl-paste -t image/png >"$scratch/script.png"
same_image "$scratch/script.png" "$scratch/screen.png" "full screen to the clipboard from a script"
echo "ok: a script's capture reached the clipboard, without the toast that was up"

"$tavik" quit
wait "$tavik_pid" || fail "tavik quit with status $?"
