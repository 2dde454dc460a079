#!/usr/bin/env bash
# Inside headless Mutter, which offers no clipboard protocol and takes a
# selection only from the client with the keyboard: while the user works in
# another program's window, a script's capture to the clipboard lands there
# (Tavik's own small window takes the keyboard for it), and the script is
# told it did only because it did.
#   gnome_clipboard.sh TAVIK CLIPBOARD_READER
set -euo pipefail
tavik=$1 reader=$2
# shellcheck source=sway_lib.sh
source "$(dirname "$0")/sway_lib.sh"

# The accessibility bus, to see Tavik's start notice as a screen reader does.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# The portal's screenshot (see mutter_inner.sh), with detail everywhere so
# that a pixel off shows.
convert -size 1920x1080 plasma:fractal -depth 8 "$base/screen.png"

# Mutter gives Tavik's start notice the keyboard while it shows: the user's
# window comes once it is up, and gets the keyboard when it has gone.
start_tavik
/usr/bin/python3 "$(dirname "$0")/atspi.py" shown "^Wayland session" 15 >/dev/null ||
    fail "Tavik showed no start notice"
"$reader" --hold >"$scratch/holder.log" 2>&1 &
holder=$!
pids+=("$holder")
holds() { [[ $(tail -n 1 "$scratch/holder.log") == active ]]; }
wait_for 15 holds || fail "the user's window never got the keyboard: $(cat "$scratch/holder.log")"

"$tavik" fullscreen --clipboard || fail "tavik fullscreen --clipboard failed"
kill "$holder"
wait "$holder" 2>/dev/null || true
"$reader" --png "$scratch/copied.png" || fail "the clipboard holds no image after the script's capture"
same_image "$scratch/copied.png" "$base/screen.png" "full screen to the clipboard from a script"
echo "ok: a script's capture reached the clipboard while another window had the keyboard"

"$tavik" quit
wait "$tavik_pid" || fail "tavik quit with status $?"
