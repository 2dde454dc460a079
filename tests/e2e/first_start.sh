#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The first start of a fresh build, as `scripts/run` makes it: the welcome
# window and no offer to move the program, the area hot key captures at once,
# and the build folder is as it was.
# Usage: first_start.sh PATH/TO/tavik   (needs DISPLAY, a window manager,
# xdotool and xclip).
set -euo pipefail

tavik=$1
source "$(dirname "$0")/e2e_lib.sh"

build_folder=$(dirname "$tavik")
listing() { (cd "$build_folder" && find . -printf '%P %y %s\n' | sort); }
listing >"$scratch/before"

# A user who has never started Tavik.
: >"$XDG_CONFIG_HOME/Tavik/Tavik.conf"
seen=$scratch/offers-seen
: >"$seen"
offers() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Tavik$' 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG && echo "$id"
    done
}
welcome_up() {
    offers >>"$seen"
    [[ -n $(xdotool search --onlyvisible --name '^Welcome to Tavik$' 2>/dev/null) ]]
}
e2e_cleanup() { "$tavik" quit 2>/dev/null; }

# As the applications menu starts it: a first start greets with the welcome
# window, whether or not there is a tray.
tavik_start_args=()
start_tavik
wait_for 15 welcome_up || fail "the first start showed no welcome window"
[[ ! -s $seen ]] || fail "a build offered to move itself"
echo "ok: welcome window, no offer to move"

xdotool key ctrl+shift+2
wait_for 2 overlay_up || fail "the area hot key opened no editor"
xdotool key Escape
wait_for 5 overlay_gone || fail "Escape left the editor open"
echo "ok: the area hot key captured at once"

"$tavik" quit
wait_for 10 bash -c "! kill -0 $tavik_pid 2>/dev/null" || fail "tavik quit did not end the program"
diff "$scratch/before" <(listing) || fail "the build folder changed"
echo "ok: the build folder is as it was"
