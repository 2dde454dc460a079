#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless sway: scrolling captures of a tall page with a sticky
# header in a floating window of its own. The copied image must equal the
# page's own rendering (header once, every row below it) pixel for pixel.
#  1. the program scrolls to the end by itself (the wlroots virtual pointer);
#  2. the user scrolls meanwhile: the program stops and the user goes on.
# The program's pointer waits in the screen's corner between its steps.
# The image is copied with the panel's button, pressed through AT-SPI.
#   scroll_capture.sh TAVIK INPUT SCROLL_PAGE
set -euo pipefail
tavik=$1 input=$2 page=$3
source "$(dirname "$0")/wayland_lib.sh"

# shellcheck source=scroll_lib.sh
source "$(dirname "$0")/scroll_lib.sh"

# The panel goes below the area, not where sway floats it: over the page.
panel_below() { tavik_windows | awk -v bottom=800 '$2 >= bottom { found = 1 } END { exit !found }'; }
# A drag over the page's top-left W x 700.
start_scrolling_over_page() {
    start_scrolling 660 100 $((660 + $1)) 800
    wait_for 5 panel_below || fail "the panel is not below the area: $(tavik_windows)"
}

start_tavik

# 1. By itself to the end of the page, where two still frames end it.
start_page
start_scrolling_over_page 600
wait_for 60 at_end || fail "auto-scroll never reached the end of the page (at $(scroll_y) of $(max_scroll))"
atspi shown '^Done' 10 >/dev/null || fail "the panel never said the capture was done"
copy_and_compare auto-scroll 600

# 2. The user scrolls during auto-scroll: a move the program's own steps
#    cannot explain hands the page over. A longer page, so that the program
#    is still scrolling when the user's wheel turns.
start_page 28
start_scrolling_over_page 560
# The first steps teach the program how far a click goes; only then can it
# tell a move its clicks do not explain.
scrolled_a_few_steps() { [[ -s $scratch/status && $(scroll_y) -ge 300 ]]; }
wait_for 20 scrolled_a_few_steps || fail "auto-scroll did not start"
# A single click hides within what a step may bring (smooth scrolling, the
# page's end); a quick turn of the wheel, three clicks, does not. The user's
# pointer stays on the page's right edge, outside the area, since the
# screenshots show the cursor.
taken_over=
for _ in $(seq 8); do
    "$input" scroll 1240 450 1 scroll 1240 450 1 scroll 1240 450 1
    if atspi shown '^(Your turn|Keep scrolling)' 0.2 >/dev/null 2>&1; then taken_over=1; break; fi
done
[[ -n $taken_over ]] || fail "the user's scrolling was not taken as a take-over"
stopped_at=$(scroll_y)
sleep 1.5
[[ $(scroll_y) == "$stopped_at" ]] || fail "auto-scroll went on after the user scrolled"
for _ in $(seq 100); do
    at_end && break
    "$input" scroll 1240 450 1 scroll 1240 450 1
    sleep 0.3
done
at_end || fail "the user's wheel never took the page to its end"
sleep 1
copy_and_compare user-scroll 560

"$tavik" quit
wait "$tavik_pid" || fail "tavik quit with status $?"
