#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Scrolling captures as a user makes them on a real X11 desktop: a tall page
# with a sticky header in a window of its own, `tavik scrolling`, a dragged
# area over the page, then Ctrl+C; the clipboard's PNG must equal the page's
# own rendering (header once, every row below it) pixel for pixel.
#  1. auto-scroll to the end of the page;
#  2. the user scrolls with the wheel during auto-scroll and takes over;
#  3. an area as tall as the screen, where the status panel has to sit over
#     the area: none of its pixels may be in the image;
#  4. a page that loads more once its end is reached: after "Done" the user
#     scrolls on by hand, and the image holds the whole grown page;
#  5. case 1 on a Dvorak layout, Ctrl+C by the letter on the key.
# Usage: scroll_capture.sh PATH/TO/tavik PATH/TO/tavik-test-scroll-page
set -euo pipefail

tavik=$1
page=$2
e2e_tools="identify compare setxkbmap"
source "$(dirname "$0")/e2e_lib.sh"

page_pid=
e2e_cleanup() { [[ -z $page_pid ]] || kill "$page_pid" 2>/dev/null; }

# The page's scroll position and its largest one, from its status file.
scroll_y() { cut -d' ' -f1 "$scratch/status" 2>/dev/null; }
max_scroll() { cut -d' ' -f2 "$scratch/status" 2>/dev/null; }
at_end() { [[ -s $scratch/status && $(scroll_y) == "$(max_scroll)" ]]; }
scrolled() { [[ -s $scratch/status && $(scroll_y) -gt 0 ]]; }

find_page() {
    page_id=$(xdotool search --onlyvisible --name '^Tavik test page$' 2>/dev/null | head -n 1)
    [[ -n $page_id ]]
}

# Starts a fresh page in a window of W x H at X, Y; more arguments go to the page.
start_page() {
    local w=$1 h=$2 x=$3 y=$4
    shift 4
    [[ -n $page_pid ]] && { kill "$page_pid" 2>/dev/null || true; wait "$page_pid" 2>/dev/null || true; }
    rm -f "$scratch/status" "$scratch/truth.png"
    "$page" --window "${w}x${h}+${x}+${y}" --truth "$scratch/truth.png" \
        --status "$scratch/status" "$@" >"$scratch/page.log" 2>&1 &
    page_pid=$!
    wait_for 10 test -s "$scratch/status" || fail "the test page did not start"
    # xdotool's search fails when a window it walks goes away meanwhile (the
    # last page, the last capture's panels): asked again until it answers.
    page_id=
    wait_for 10 find_page || fail "the test page has no window"
    local id=$page_id
    xdotool windowmove "$id" "$x" "$y"
    wait_for 5 bash -c "xdotool getwindowgeometry $id | grep -q 'Position: $x,$y'" ||
        fail "the test page is not at $x,$y: $(xdotool getwindowgeometry "$id")"
    sleep 0.3
}

# `tavik scrolling`, then a drag over (x, y, w, h).
start_scrolling() {
    local x=$1 y=$2 w=$3 h=$4
    clear_clipboard
    "$tavik" scrolling || fail "tavik scrolling exited with $?"
    wait_for 5 overlay_up || fail "tavik scrolling opened no overlay"
    drag_area "$x" "$y" "$w" "$h"
    wait_for 5 overlay_gone || fail "the overlay stayed up after the drag"
}

# Ctrl+C, then the clipboard against the page's rendering.
copy_and_compare() {
    local name=$1
    xdotool key ctrl+c
    wait_for 15 clipboard_has_png || fail "$name: no PNG on the clipboard"
    xclip -selection clipboard -t image/png -o >"$scratch/$name.png"
    local got want diff
    got=$(identify -format '%wx%h' "$scratch/$name.png")
    want=$(identify -format '%wx%h' "$scratch/truth.png")
    [[ $got == "$want" ]] || fail "$name: clipboard image is $got, the page is $want"
    diff=$(compare -metric AE "$scratch/$name.png" "$scratch/truth.png" null: 2>&1 || true)
    [[ $diff == 0 ]] || {
        cp "$scratch/$name.png" "/tmp/tavik-e2e-$name.png"
        cp "$scratch/truth.png" "/tmp/tavik-e2e-$name-truth.png"
        fail "$name: $diff pixels differ from the page (kept in /tmp/tavik-e2e-$name*.png)"
    }
    echo "ok: $name ($got, pixel for pixel)"
}

start_tavik

# 1. Auto-scroll from the top of the page to its end, where two still
#    frames end the capture.
start_page 600 700 100 100
start_scrolling 100 100 600 700
wait_for 60 at_end || fail "auto-scroll never reached the end of the page (at $(scroll_y) of $(max_scroll))"
sleep 1.5
copy_and_compare auto-scroll

# 2. The user scrolls during auto-scroll: the program stops scrolling, the
#    user scrolls on to the end at their own pace.
start_page 600 700 100 100
start_scrolling 100 100 600 700
wait_for 10 scrolled || fail "auto-scroll did not start"
xdotool mousemove 400 450
xdotool click 5
sleep 1.5
stopped_at=$(scroll_y)
sleep 1.5
[[ $(scroll_y) == "$stopped_at" ]] || fail "auto-scroll went on after the user scrolled"
for _ in $(seq 100); do
    at_end && break
    xdotool click 5
    sleep 0.3
done
at_end || fail "the user's wheel never took the page to its end"
sleep 0.5
copy_and_compare user-scroll

# 3. An area as tall as the screen: the status panel sits over the area.
start_page 600 $((screen_h - 1)) 100 0
start_scrolling 100 0 600 $((screen_h - 1))
wait_for 60 at_end || fail "auto-scroll never reached the end of the tall page"
sleep 1.5
copy_and_compare screen-tall

# 4. The page grows once it has had no wheel click at its end for 3 s: by
#    then the capture said "Done" and scrolls no more; the user's wheel
#    takes it on.
start_page 600 700 100 100 --grow 3
start_scrolling 100 100 600 700
wait_for 60 at_end || fail "auto-scroll never reached the first end of the page"
first_end=$(max_scroll)
wait_for 10 bash -c "[[ \$(cut -d' ' -f2 '$scratch/status') -gt $first_end ]]" ||
    fail "the page did not grow"
sleep 1
[[ $(scroll_y) == "$first_end" ]] || fail "auto-scroll went on after the page end"
xdotool mousemove 400 450
for _ in $(seq 100); do
    at_end && break
    xdotool click 5
    sleep 0.3
done
at_end || fail "the user's wheel never took the grown page to its end"
sleep 0.5
copy_and_compare grown-page

# 5. On a Dvorak layout the key labelled C is where a US keyboard has I:
#    Ctrl+C goes by that letter, as the user's other programs take it.
setxkbmap -layout us -variant dvorak || fail "setxkbmap could not switch to Dvorak"
start_page 600 700 100 100
start_scrolling 100 100 600 700
wait_for 60 at_end || fail "auto-scroll never reached the end of the page (Dvorak)"
sleep 1.5
copy_and_compare dvorak-ctrl-c
setxkbmap -layout us

"$tavik" quit || true
