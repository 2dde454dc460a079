#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless sway or KWin, whose screenshots show Tavik's own windows:
# the scrolling capture's panel and red frame are in no frame of the capture.
#  0. the red dashed frame is drawn around the area, above the page, lets the
#     wheel through to the page, and goes with the capture;
# then the page fills the output's height but its last row (where a drag can
# end), so there is no room above or below the area:
#  1. beside a narrow area: the panel goes to its right;
#  2. over an area too wide for the panel beside it: the panel stays over the
#     area, draws nothing for the moment of each shot, and is there between.
# Each copy must equal the page's own rendering pixel for pixel.
#   scroll_panels.sh TAVIK SCROLL_PAGE INPUT (sway)
#   scroll_panels.sh TAVIK SCROLL_PAGE CLIPBOARD_READER (KDE Plasma)
set -euo pipefail
tavik=$1 page=$2
source "$(dirname "$0")/wayland_lib.sh"
# shellcheck source=scroll_lib.sh
source "$(dirname "$0")/scroll_lib.sh"
use_desktop "$3"

# The panel at "x y", as the desktop has it once the placer has moved it.
panel_at() { tavik_windows | awk -v at="$1 $2" '$1 " " $2 == at { found = 1 } END { exit !found }'; }
# Whether the panel's dark surface shows at its place now.
panel_drawn() {
    screen_png "$1" "$2" 420 44 "$scratch/panel.png" &&
        convert "$scratch/panel.png" -format '%[fx:mean < 0.35]' info: | grep -qx 1
}

# Whether the frame's red dashes run down the 3 points left of x = $1
# between y = $2 and $3.
frame_at() {
    screen_png $(($1 - 3)) "$2" 3 $(($3 - $2)) "$scratch/ring.png" &&
        convert "$scratch/ring.png" -fx 'r > 0.9 && g < 0.4 ? 1 : 0' -format '%[fx:mean > 0.1]' \
            info: | grep -qx 1
}

start_tavik

# 0. An area narrower than the page, so that the frame lies over it.
start_page 4
start_scrolling 700 100 1200 800
wait_for 5 frame_at 700 100 800 || fail "no red frame left of the area"
frame_at 1203 100 800 || fail "no red frame right of the area"
echo "ok: the red frame around the area"
wait_for 60 at_end || fail "auto-scroll never reached the end of the page (at $(scroll_y) of $(max_scroll))"
atspi shown '^Done' 10 >/dev/null || fail "the panel never said the capture was done"
# Up the page, with the pointer on the frame.
ended_at=$(scroll_y)
wheel 698 400 -2
scrolled_up() { [[ $(scroll_y) -lt $ended_at ]]; }
wait_for 5 scrolled_up || fail "the wheel on the frame did not reach the page"
echo "ok: the wheel on the frame reaches the page"
atspi press "Cancel scrolling capture" 10 >/dev/null || fail "no Cancel button to press"
frame_gone() { ! frame_at 700 100 800; }
wait_for 5 frame_gone || fail "the frame stayed after the capture"
echo "ok: the frame goes with the capture"

# 1. 600 x 1079: 10 points to the right of the area, 20 above the bottom.
start_page 8 600x1079+660+0
start_scrolling 660 0 1260 1080
wait_for 5 panel_at 1270 1016 || fail "the panel is not beside the area: $(tavik_windows)"
echo "ok: the panel beside the area"
wait_for 60 at_end || fail "auto-scroll never reached the end of the page (at $(scroll_y) of $(max_scroll))"
atspi shown '^Done' 10 >/dev/null || fail "the panel never said the capture was done"
copy_and_compare beside 600

# 2. 1100 x 1079 leaves 410 points on either side, less than the panel
#    needs: it stays centred over the area, 20 points above the bottom.
start_page 8 1100x1079+410+0
start_scrolling 410 0 1510 1080
wait_for 5 panel_at 750 1016 || fail "the panel is not over the area: $(tavik_windows)"
seen=0
for _ in $(seq 10); do
    panel_drawn 750 1016 && seen=$((seen + 1))
    sleep 0.1
done
((seen > 0)) || fail "the panel was never drawn while the capture ran"
echo "ok: the panel over the area, drawn in $seen of 10 looks while the capture ran"
wait_for 60 at_end || fail "auto-scroll never reached the end of the page (at $(scroll_y) of $(max_scroll))"
atspi shown '^Done' 10 >/dev/null || fail "the panel never said the capture was done"
# The panel says "Done" to a screen reader a moment before the frame that
# shows it reaches the screen.
wait_for 5 panel_drawn 750 1016 || fail "the panel is not drawn once the capture waits for the choice"
copy_and_compare over-the-area 1100

"$tavik" quit
wait "$tavik_pid" || fail "tavik quit with status $?"
