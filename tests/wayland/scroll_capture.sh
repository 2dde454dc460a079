#!/usr/bin/env bash
# Inside headless sway: scrolling captures of a tall page with a sticky
# header in a floating window of its own. The copied image must equal the
# page's own rendering (header once, every row below it) pixel for pixel.
#  1. the program scrolls to the end by itself (the wlroots virtual pointer);
#  2. the user scrolls meanwhile: the program stops and the user goes on.
# The program's pointer waits in the screen's corner between its steps.
# The panel takes no keyboard focus and sway lends no global keys but the
# capture hot keys, so the image is copied with the panel's button, pressed
# through AT-SPI.
#   scroll_capture.sh TAVIK INPUT SCROLL_PAGE
set -euo pipefail
tavik=$1 input=$2 page=$3
source "$(dirname "$0")/sway_lib.sh"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
atspi() { /usr/bin/python3 "$(dirname "$0")/atspi.py" "$@"; }

scroll_y() { cut -d' ' -f1 "$scratch/status" 2>/dev/null; }
max_scroll() { cut -d' ' -f2 "$scratch/status" 2>/dev/null; }
at_end() { [[ -s $scratch/status && $(scroll_y) == "$(max_scroll)" ]]; }
scrolled() { [[ -s $scratch/status && $(scroll_y) -gt 0 ]]; }

# The page floats mid-screen at 660,100, 600 x 700, with no border: where
# sway itself would float the capture's panel, over the page.
swaymsg 'default_floating_border none' >/dev/null
swaymsg 'for_window [title="^Tavik test page$"] "floating enable, resize set 600 700, move position 660 100"' \
    >/dev/null
page_pid=
start_page() {
    local sections=${1:-14}
    [[ -n $page_pid ]] && { kill "$page_pid" 2>/dev/null || true; wait "$page_pid" 2>/dev/null || true; }
    rm -f "$scratch/status" "$scratch/truth.png"
    "$page" --window 600x700+660+100 --truth "$scratch/truth.png" --status "$scratch/status" \
        --sections "$sections" >"$scratch/page.log" 2>&1 &
    page_pid=$!
    pids+=("$page_pid")
    placed() { swaymsg -t get_tree | jq -e '.. | objects | select(.name? == "Tavik test page")
        | select(.rect.x == 660 and .rect.y == 100 and .rect.width == 600 and .rect.height == 700)' \
        >/dev/null; }
    wait_for 10 placed || fail "the test page is not at 660,100 600x700"
    wait_for 10 test -s "$scratch/truth.png" || fail "the test page wrote no truth"
    sleep 0.3
}

# `tavik scrolling`, then a drag over the page's top-left W x 700.
start_scrolling() {
    local width=$1
    printf 'before the capture' | wl-copy
    "$tavik" scrolling || fail "tavik scrolling exited with $?"
    wait_for 5 overlay_up || fail "tavik scrolling opened no editor"
    "$input" drag 660 100 $((660 + width)) 800
    wait_for 5 overlay_gone || fail "the editor stayed up after the drag"
    # The panel goes below the area, not where sway floats it: over the page.
    panel_below() { tavik_windows | awk -v bottom=800 '$2 >= bottom { found = 1 } END { exit !found }'; }
    wait_for 5 panel_below || fail "the panel is not below the area: $(tavik_windows)"
}

# The copy against the page's own rendering, cut to the area's width.
copy_and_compare() {
    local name=$1 width=$2
    atspi press "Copy image" 10 >/dev/null || fail "$name: no Copy image button to press"
    clipboard_has_png() { wl-paste -l 2>/dev/null | grep -qx image/png; }
    wait_for 15 clipboard_has_png || fail "$name: no PNG on the clipboard"
    wl-paste -t image/png >"$scratch/$name.png"
    convert "$scratch/truth.png" -crop "${width}x100000+0+0" +repage "$scratch/truth-$name.png"
    same_image "$scratch/$name.png" "$scratch/truth-$name.png" "$name"
    echo "ok: $name ($(identify -format '%wx%h' "$scratch/$name.png"), pixel for pixel)"
}

start_tavik

# 1. By itself to the end of the page, where two still frames end it.
start_page
start_scrolling 600
wait_for 60 at_end || fail "auto-scroll never reached the end of the page (at $(scroll_y) of $(max_scroll))"
atspi shown '^Done' 10 >/dev/null || fail "the panel never said the capture was done"
copy_and_compare auto-scroll 600

# 2. The user scrolls during auto-scroll: a move the program's own steps
#    cannot explain hands the page over. A longer page, so that the program
#    is still scrolling when the user's wheel turns.
start_page 28
start_scrolling 560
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
