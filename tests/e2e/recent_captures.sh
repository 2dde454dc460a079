#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The history of recent captures on a real X11 desktop: an area with an arrow
# copied with Ctrl+C is in the cache folder at once, private to the user;
# Tavik killed with SIGKILL right after and started again still has it;
# `tavik recent` reopens it in the editor where it was taken, with the arrow
# drawn as before (a second Ctrl+C copies the same pixels) and still a mark
# of its own (clicked and deleted, the copy is the bare screen).
# Usage: recent_captures.sh PATH/TO/tavik   (needs DISPLAY, a window manager,
# xdotool, xclip and ImageMagick).
set -euo pipefail

tavik=$1
e2e_tools="import compare convert"
source "$(dirname "$0")/e2e_lib.sh"

export XDG_CACHE_HOME=$scratch/cache
recent=$XDG_CACHE_HOME/Tavik/recent
socket=$XDG_RUNTIME_DIR/tavik-$(id -u)-${DISPLAY//[^A-Za-z0-9._-]/_}

e2e_cleanup() {
    [[ -S $socket ]] && "$tavik" quit
    show_plain_desktop
}

# Same pixels in two PNG files, or fail naming $1.
same_pixels() {
    local name=$1 got
    got=$(compare -metric AE "$2" "$3" null: 2>&1 || true)
    [[ $got == 0 ]] || fail "$name: $got pixels differ"
    echo "ok: $name"
}
entries() { find "$recent" -maxdepth 1 -name '*.png' -type f 2>/dev/null | sort; }
one_entry() { [[ $(entries | wc -l) == 1 ]]; }
two_entries() { [[ $(entries | wc -l) == 2 ]]; }
copy_clipboard_to() { xclip -selection clipboard -t image/png -o >"$1"; }

show_fractal_desktop
xdotool mousemove 5 5
import -window root -crop 300x200+400+300 +repage "$scratch/bare.png"
start_tavik

# 1. An area with an arrow, copied.
clear_clipboard
"$tavik" area
wait_for 10 overlay_up || fail "tavik area opened no overlay"
drag_area 400 300 300 200
sleep 0.2
xdotool mousemove 450 350 mousedown 1 mousemove 520 400 mousemove 600 450 mouseup 1
sleep 0.2
xdotool key ctrl+c
wait_for 5 clipboard_has_png || fail "Ctrl+C put no PNG on the clipboard"
copy_clipboard_to "$scratch/marked.png"
got=$(compare -metric AE "$scratch/marked.png" "$scratch/bare.png" null: 2>&1 || true)
[[ $got != 0 ]] || fail "the arrow is not in the copy"
wait_for 5 one_entry || fail "the copy is not among the recent captures: $(ls -la "$recent" 2>&1)"
entry=$(entries)
[[ $(stat -c %a "$entry") == 600 ]] || fail "the entry is $(stat -c %a "$entry"), not 600"
[[ $(stat -c %a "$recent") == 700 ]] || fail "the folder is $(stat -c %a "$recent"), not 700"
# The entry holds the pixels without the arrow, so that it can be edited again.
same_pixels "the entry keeps the bare pixels" "$entry" "$scratch/bare.png"

# 2. Killed right after, started again: the entry is still listed.
wait_for 5 overlay_gone || fail "the overlay stayed up"
kill -KILL "$tavik_pid"
wait "$tavik_pid" 2>/dev/null || true
# A killed program leaves its socket behind; start_tavik waits for a new one.
rm -f "$socket"
start_tavik
one_entry || fail "the entry is gone after a restart"

# 3. Reopened, the arrow is where it was: the same copy as before.
clear_clipboard
"$tavik" recent
wait_for 10 overlay_up || fail "tavik recent opened no editor"
sleep 0.3
xdotool key ctrl+c
wait_for 5 clipboard_has_png || fail "Ctrl+C in the reopened editor copied nothing"
copy_clipboard_to "$scratch/again.png"
same_pixels "the reopened capture copies as it did, arrow and all" "$scratch/again.png" \
    "$scratch/marked.png"
wait_for 5 two_entries || fail "the second copy was not kept"

# 4. The arrow is a mark still: clicked and deleted, the copy is bare.
wait_for 5 overlay_gone || fail "the overlay stayed up"
clear_clipboard
"$tavik" recent
wait_for 10 overlay_up || fail "tavik recent opened no editor the second time"
sleep 0.3
xdotool mousemove 525 400 click 1
sleep 0.2
xdotool key Delete
sleep 0.2
xdotool key ctrl+c
wait_for 5 clipboard_has_png || fail "Ctrl+C after the deletion copied nothing"
copy_clipboard_to "$scratch/deleted.png"
same_pixels "the arrow reopened editable: deleted, the copy is bare" "$scratch/deleted.png" \
    "$scratch/bare.png"
echo "PASS"
