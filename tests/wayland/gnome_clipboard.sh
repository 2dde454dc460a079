#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless Mutter, which offers no clipboard protocol and takes a
# selection only from the client with the keyboard: while the user works in
# another program's window, a script's capture to the clipboard lands there
# (Tavik's own small window takes the keyboard for it), and the script is
# told it did only because it did; and the link of an upload, which comes
# after the editor has gone, lands there too.
#   gnome_clipboard.sh TAVIK CLIPBOARD_READER UPLOAD_SERVER
set -euo pipefail
tavik=$1 reader=$2 server=$3
# shellcheck source=wayland_lib.sh
source "$(dirname "$0")/wayland_lib.sh"

# The accessibility bus, to find the editor as a screen reader does.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start_upload_server "$server"

# The portal's screenshot (see mutter_inner.sh), with detail everywhere so
# that a pixel off shows.
convert -size 1920x1080 plasma:fractal -depth 8 "$base/screen.png"

# The user works in a window of another program. Tavik's start notice is a
# notification of the desktop's: a window of Tavik's would take the keyboard.
"$reader" --hold >"$scratch/holder.log" 2>&1 &
holder=$!
pids+=("$holder")
holds() { [[ $(tail -n 1 "$scratch/holder.log" 2>/dev/null) == active ]]; }
wait_for 15 holds || fail "the user's window never got the keyboard: $(cat "$scratch/holder.log")"
notifications=$base/logs/notifications.log
notified() { grep -q "^notify [0-9]* $1" "$notifications"; }
start_tavik
wait_for 15 notified "Wayland session" || fail "Tavik showed no start notice: $(cat "$notifications")"
sleep 0.3
[[ $(cat "$scratch/holder.log") == active ]] ||
    fail "the start notice took the keyboard: $(cat "$scratch/holder.log")"
echo "ok: the start notice is the desktop's notification and leaves the keyboard alone"

"$tavik" fullscreen --clipboard || fail "tavik fullscreen --clipboard failed"
kill "$holder"
wait "$holder" 2>/dev/null || true
"$reader" --png "$scratch/copied.png" 2>"$scratch/reader.log" ||
    fail "the clipboard holds no image after the script's capture: $(cat "$scratch/reader.log")"
same_image "$scratch/copied.png" "$base/screen.png" "full screen to the clipboard from a script"
echo "ok: a script's capture reached the clipboard while another window had the keyboard"

# An area uploaded with Return: the link comes after the editor has gone and
# the user's window has the keyboard back.
"$reader" --hold >"$scratch/holder.log" 2>&1 &
holder=$!
pids+=("$holder")
wait_for 15 holds || fail "the user's window never got the keyboard back"
"$tavik" area
/usr/bin/python3 "$(dirname "$0")/atspi.py" shown '^Capture editor$' 10 >/dev/null ||
    fail "tavik area opened no editor"
/usr/bin/python3 "$(dirname "$0")/mutter_input.py" drag 700 700 900 800 key Return
# The toast says so only once the link has landed.
wait_for 20 notified "Link copied" ||
    fail "no toast said the link was copied: $(cat "$scratch/server.log" "$notifications")"
kill "$holder"
wait "$holder" 2>/dev/null || true
link=$("$reader" 2>"$scratch/reader.log") ||
    fail "the clipboard holds no text after the upload: $(cat "$scratch/reader.log")"
[[ $link =~ ^https://127\.0\.0\.1:$port/i/.*\.png$ ]] || fail "the clipboard holds '$link', not the link"
echo "ok: the upload's link reached the clipboard after the editor had gone"

"$tavik" quit
wait "$tavik_pid" || fail "tavik quit with status $?"
