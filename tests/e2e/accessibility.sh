#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tavik as a screen reader meets it: every control of the offer to move the
# program, the welcome window, the settings window, the editor with its
# toolbar and text field, the scrolling capture's panel and the update dialog
# has a name on the AT-SPI bus, and buttons pressed through AT-SPI do what
# they say. The welcome and settings windows read as windows; a shortcut
# recorder says its keys, and that it listens; without a tray, the settings
# window offers the tray menu's other items, and its Quit Tavik ends Tavik.
# Usage: accessibility.sh PATH/TO/tavik   (needs DISPLAY, a session D-Bus, a
# window manager, xdotool, at-spi2-core and python3-pyatspi).
set -euo pipefail

tavik=$1
source "$(dirname "$0")/e2e_lib.sh"

launcher=/usr/libexec/at-spi-bus-launcher
tree=$(dirname "$0")/accessible_tree.py
[[ -x $launcher ]] || { echo "SKIP: at-spi2-core missing"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi missing"; exit 77; }
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "SKIP: no session D-Bus"; exit 77; }

# The accessibility bus of this session; Qt joins it without asking whether a
# screen reader runs.
"$launcher" --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

tree() { /usr/bin/python3 "$tree" "$@"; }
window_up() { [[ -n $(xdotool search --onlyvisible --name "$1" 2>/dev/null) ]]; }

# A tray host for the tray menu, when there is one.
trayer_pid=
if command -v trayer >/dev/null; then
    trayer --edge top --align right --widthtype pixel --width 96 --height 32 --transparent false \
        >/dev/null 2>&1 &
    trayer_pid=$!
    pids+=($!)
    sleep 0.5
fi

# A window that a screen reader announces as one: not a "filler".
reads_as_window() {
    local role
    role=$(tree role "$1") || return 1
    [[ $role =~ ^(frame|dialog|window)$ ]] || { echo "the window /$1/ reads as a $role"; return 1; }
}

# 1. The first start of an unpacked copy (the build's two programs with the
#    manifest a tarball carries) offers to move the program and then shows
#    the welcome window. A build is never offered the move.
copy=$scratch/unpacked/tavik
mkdir -p "$copy"
cp "$(dirname "$tavik")/tavik" "$(dirname "$tavik")/tavik-desktop" "$copy/"
printf 'tavik\ntavik-desktop\n' >"$copy/tavik.manifest"
: >"$XDG_CONFIG_HOME/Tavik/Tavik.conf"
"$copy/tavik" >"$scratch/tavik.log" 2>&1 &
tavik_pid=$!
pids+=($!)
tree check '^Move Tavik to Applications' 'Move to Applications' 'Not Now' ||
    fail "the offer to move has unnamed controls"
tree press '^Move Tavik to Applications' 'Not Now' || fail "the offer's Not Now could not be pressed"
echo "ok: offer to move"
tree check '^Welcome to Tavik$' 'Close' 'Take a screenshot' 'Open Tavik when I log in' ||
    fail "the welcome window has unnamed controls"
reads_as_window '^Welcome to Tavik$' || fail "the welcome window does not read as a window"
tree press '^Welcome to Tavik$' 'Close' || fail "the welcome window's Close could not be pressed"
tree gone '^Welcome to Tavik$' ||
    fail "Close pressed through AT-SPI left the welcome window open"
echo "ok: welcome window"

# 2. The settings window.
"$tavik" settings
wait_for 10 window_up '^Tavik Settings$' || fail "tavik settings showed no settings window"
tree check '^Tavik Settings$' 'Launch Tavik at login' 'Capture area' 'Service address' ||
    fail "the settings window has unnamed controls"
reads_as_window '^Tavik Settings$' || fail "the settings window does not read as a window"
# A recorder says its keys after its name, and that it listens while it does.
described() { [[ $(tree description '^Tavik Settings$' "$1") == "$2" ]]; }
described 'Capture area' 'Ctrl+Shift+2' ||
    fail "the area recorder says '$(tree description '^Tavik Settings$' 'Capture area')', not its keys"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Tavik Settings$' | head -1)"
tree press '^Tavik Settings$' 'Capture area' || fail "the area recorder could not be pressed"
wait_for 5 described 'Capture area' 'Press keys…' || fail "a listening recorder does not say so"
xdotool key Escape
wait_for 5 described 'Capture area' 'Ctrl+Shift+2' || fail "Escape left the recorder listening"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Tavik Settings$' | head -1)" \
    key --clearmodifiers alt+F4
echo "ok: settings window"

# 3. The editor with its toolbar and its text field; a tool chosen through
#    AT-SPI is the editor's tool, and Cancel pressed the same way closes the
#    editor.
"$tavik" area
wait_for 10 overlay_up || fail "tavik area opened no overlay"
drag_area 200 200 600 400
tree check '^Tavik$' 'Arrow' 'Line' 'Rectangle' 'Pen' 'Marker' 'Text' 'Numbered steps' 'Blur' \
    'Scrolling capture of this area' 'Pin' 'Save' 'Copy image' 'Copy text' 'Copy link' 'Cancel' \
    'Undo' 'Redo' \
    'Color' 'Size' || fail "the editor has unnamed controls"
checked() { tree states '^Tavik$' "$1" | grep -x checked >/dev/null; }
checked Arrow || fail "the first tool is not shown as chosen"
tree press '^Tavik$' 'Rectangle' || fail "the Rectangle button could not be pressed"
wait_for 5 checked Rectangle || fail "pressing Rectangle through AT-SPI did not choose the rectangle tool"
checked Arrow && fail "the arrow tool is still shown as chosen"
tree press '^Tavik$' 'Text' || fail "the Text button could not be pressed"
wait_for 5 checked Text || fail "pressing Text through AT-SPI did not choose the text tool"
xdotool mousemove 500 300 click 1
tree check '^Tavik$' 'Type…' || fail "the text field has no name"
xdotool key Escape
tree press '^Tavik$' 'Cancel' || fail "the Cancel button could not be pressed"
wait_for 5 overlay_gone || fail "Cancel pressed through AT-SPI left the editor open"
echo "ok: editor toolbar"

# 4. The scrolling capture's panel.
"$tavik" scrolling
wait_for 10 overlay_up || fail "tavik scrolling opened no overlay"
drag_area 300 300 400 300
tree check '^Scrolling capture$' 'Copy link' 'Copy image' 'Cancel scrolling capture' ||
    fail "the scrolling capture's panel has unnamed controls"
tree press '^Scrolling capture$' 'Cancel scrolling capture' ||
    fail "the panel's cancel could not be pressed"
tree gone '^Scrolling capture$' || fail "the panel stayed up after its cancel"
echo "ok: scrolling capture panel"

# 5. The answer of an update check from the tray menu: with no release feed
#    set, a dialog says the checks are off.
if command -v trayer >/dev/null; then
    wait_for 5 tray_icon_shown || fail "the icon never appeared in the tray"
    read -r icon_x icon_y < <(tray_icon_centre)
    # Qt 6.4 does not list the tray menu among the program's windows on the
    # bus: it is opened and chosen from with the keyboard, from the bottom.
    xdotool mousemove "$icon_x" "$icon_y" click 3
    sleep 0.5
    xdotool key Up Up Up Return
    tree check '^Tavik Updates$' 'OK' || fail "the update dialog has unnamed controls"
    tree press '^Tavik Updates$' 'OK' || fail "the update dialog's OK could not be pressed"
    tree gone '^Tavik Updates$' || fail "OK pressed through AT-SPI left the update dialog open"
    echo "ok: update dialog"
else
    echo "skipped: update dialog (no trayer for the tray menu)"
fi

# 6. Without a tray, the settings window offers the tray menu's other items
#    (with one, they are not there), and its Quit Tavik ends the program.
showing() { tree states '^Tavik Settings$' "$1" | grep -x showing >/dev/null; }
footer=('Getting Started…' 'Check for Updates…' 'Quit Tavik')
"$tavik" settings
if [[ -n $trayer_pid ]]; then
    wait_for 10 window_up '^Tavik Settings$' || fail "tavik settings showed no settings window"
    for item in "${footer[@]}"; do
        ! showing "$item" || fail "with a tray, the settings window shows $item"
    done
    kill "$trayer_pid"
fi
for item in "${footer[@]}"; do
    wait_for 10 showing "$item" || fail "without a tray, the settings window does not offer $item"
done
tree check '^Tavik Settings$' "${footer[@]}" || fail "the settings window has unnamed controls"
tree press '^Tavik Settings$' 'Quit Tavik' || fail "Quit Tavik could not be pressed"
wait_for 5 bash -c "! kill -0 $tavik_pid 2>/dev/null" || fail "Quit Tavik pressed through AT-SPI left Tavik running"
echo "ok: the tray menu's items in the settings window without a tray"
