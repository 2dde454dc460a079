#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings window on a real X11 desktop without a tray, as stock GNOME
# is: `tavik settings` with nothing running starts Tavik and brings it up, and
# so do a second `tavik` and `tavik settings`; a shortcut recorded in it moves
# the capture to the new keys and frees the old ones; the start-at-login
# switch writes and removes the autostart entry; its Quit Tavik, there for
# want of a tray menu, ends the program.
# Usage: settings_window.sh PATH/TO/tavik   (needs DISPLAY, a window manager
# and xdotool).
set -euo pipefail

tavik=$1
source "$(dirname "$0")/e2e_lib.sh"

settings_window() { xdotool search --onlyvisible --name '^Tavik Settings$' 2>/dev/null | head -1; }
settings_up() { [[ -n $(settings_window) ]]; }
settings_gone() { ! settings_up; }
autostart=$XDG_CONFIG_HOME/autostart/app.tavik.Tavik.desktop

# Where the controls sit in the window, in its own coordinates (it is 460
# points wide, laid out the same way on every run): the first shortcut
# recorder from the top, the box of the login switch and the Quit Tavik button
# of the footer (shown without a tray) from the bottom, as the captions above
# them come and go.
recorder_area=(198 51)
login_switch_from_bottom=(30 267)
quit_from_bottom_right=(40 12)

# 1. With nothing running, `tavik settings` starts Tavik and shows the window;
#    closing hides it; starting tavik again shows it, and so does `tavik
#    settings`.
"$tavik" settings >"$scratch/tavik.log" 2>&1 &
tavik_pid=$!
pids+=("$tavik_pid")
wait_for 10 settings_up || fail "tavik settings with nothing running showed no settings window"
sleep 1
[[ -z $(tray_icon_centre) ]] || fail "a tray runs on this display; the test needs none"
xdotool windowactivate --sync "$(settings_window)" key --clearmodifiers alt+F4
wait_for 5 settings_gone || fail "the settings window did not close"
"$tavik"
wait_for 10 settings_up || fail "a second tavik showed no settings window"
xdotool windowactivate --sync "$(settings_window)" key --clearmodifiers alt+F4
wait_for 5 settings_gone || fail "the settings window did not close"
"$tavik" settings
wait_for 10 settings_up || fail "tavik settings showed no settings window"
# One window, not one per request (Qt may give it a new X window id when it
# is shown again, so windows are counted, not ids compared).
[[ $(xdotool search --name '^Tavik Settings$' | wc -l) == 1 ]] || fail "a second settings window was made"
echo "ok: tavik settings starts Tavik; second start and tavik settings show one settings window"

# 2. Ctrl+Alt+K recorded for "Capture area".
win=$(settings_window)
xdotool windowactivate --sync "$win"
xdotool mousemove --window "$win" "${recorder_area[@]}" click 1
sleep 0.3
xdotool key ctrl+alt+k
wait_for 5 grep -q 'hotkey.captureArea' "$XDG_CONFIG_HOME/Tavik/Tavik.conf" ||
    fail "the new shortcut was not stored"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
wait_for 5 settings_gone || fail "the settings window did not close"

xdotool mousemove 300 300
xdotool key ctrl+shift+2
sleep 1
overlay_up && fail "ctrl+shift+2 still opens the overlay"
xdotool key ctrl+alt+k
wait_for 5 overlay_up || fail "ctrl+alt+k opened no overlay"
xdotool key Escape
wait_for 5 overlay_gone || fail "Escape left the overlay up"
echo "ok: ctrl+alt+k captures, ctrl+shift+2 no longer does"

# 3. The login switch writes and removes the autostart entry.
"$tavik" settings
wait_for 10 settings_up || fail "tavik settings showed no settings window"
win=$(settings_window)
xdotool windowactivate --sync "$win"
toggle_login_switch() {
    local height
    height=$(xdotool getwindowgeometry --shell "$win" | sed -n 's/^HEIGHT=//p')
    xdotool mousemove --window "$win" "${login_switch_from_bottom[0]}" \
        $((height - login_switch_from_bottom[1])) click 1
}
[[ ! -e $autostart ]] || fail "an autostart entry before the switch was turned on"
toggle_login_switch
wait_for 5 test -e "$autostart" || fail "turning the switch on wrote no autostart entry"
grep -q '^Exec=".*tavik' "$autostart" || fail "the entry starts something else: $(cat "$autostart")"
toggle_login_switch
wait_for 5 test ! -e "$autostart" || fail "turning the switch off left the autostart entry"
echo "ok: the login switch writes and removes $autostart"

# 4. Without a tray, the footer's Quit Tavik ends the program.
read -r width height < <(xdotool getwindowgeometry --shell "$win" |
    awk -F= '/^WIDTH=/ { w = $2 } /^HEIGHT=/ { h = $2 } END { print w, h }')
xdotool windowactivate --sync "$win"
xdotool mousemove --window "$win" $((width - quit_from_bottom_right[0])) \
    $((height - quit_from_bottom_right[1])) click 1
wait_for 5 bash -c "! kill -0 $tavik_pid 2>/dev/null" || fail "Quit Tavik in the settings window did not end Tavik"
echo "ok: the settings window's Quit Tavik ends the program"
