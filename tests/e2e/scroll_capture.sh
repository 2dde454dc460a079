#!/usr/bin/env bash
# Scrolling captures as a user makes them on a real X11 desktop: a tall page
# with a sticky header in a window of its own, `tavik scrolling`, a dragged
# area over the page, then Ctrl+C; the clipboard's PNG must equal the page's
# own rendering (header once, every row below it) pixel for pixel.
#  1. auto-scroll to the end of the page;
#  2. the user scrolls with the wheel during auto-scroll and takes over;
#  3. an area as tall as the screen, where the status panel has to sit over
#     the area: none of its pixels may be in the image.
# Usage: scroll_capture.sh PATH/TO/tavik PATH/TO/tavik-test-scroll-page
set -euo pipefail

tavik=$1
page=$2
for tool in xdotool xclip identify compare convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[[ -n ${DISPLAY:-} ]] || { echo "SKIP: no DISPLAY"; exit 77; }

scratch=$(mktemp -d /tmp/tavik-e2e-scroll.XXXXXX)
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset TAVIK_PLATFORM QT_QPA_PLATFORM

pids=()
page_pid=
cleanup() {
    for p in "${pids[@]}" $page_pid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- tavik log"; cat "$scratch/tavik.log" 2>/dev/null || true
    exit 1
}

wait_for() {
    local seconds=$1; shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

read -r screen_w screen_h < <(xdotool getdisplaygeometry)

overlay_up() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Tavik$' 2>/dev/null); do
        xdotool getwindowgeometry "$id" 2>/dev/null | grep -q "Geometry: ${screen_w}x${screen_h}" && return 0
    done
    return 1
}
overlay_gone() { ! overlay_up; }
clipboard_has_png() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png; }
clear_clipboard() { printf 'none' | xclip -selection clipboard; }

# The page's scroll position and its largest one, from its status file.
scroll_y() { cut -d' ' -f1 "$scratch/status" 2>/dev/null; }
max_scroll() { cut -d' ' -f2 "$scratch/status" 2>/dev/null; }
at_end() { [[ -s $scratch/status && $(scroll_y) == "$(max_scroll)" ]]; }
scrolled() { [[ -s $scratch/status && $(scroll_y) -gt 0 ]]; }

# Starts a fresh page in a window of W x H at X, Y.
start_page() {
    local w=$1 h=$2 x=$3 y=$4
    [[ -n $page_pid ]] && { kill "$page_pid" 2>/dev/null || true; wait "$page_pid" 2>/dev/null || true; }
    rm -f "$scratch/status" "$scratch/truth.png"
    "$page" --window "${w}x${h}+${x}+${y}" --truth "$scratch/truth.png" \
        --status "$scratch/status" >"$scratch/page.log" 2>&1 &
    page_pid=$!
    wait_for 10 test -s "$scratch/status" || fail "the test page did not start"
    local id
    wait_for 10 bash -c "xdotool search --onlyvisible --name '^Tavik test page$' >/dev/null" ||
        fail "the test page has no window"
    id=$(xdotool search --onlyvisible --name '^Tavik test page$' | head -n 1)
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
    xdotool mousemove "$x" "$y" mousedown 1
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    xdotool mousemove $((x + w)) $((y + h)) mouseup 1
    wait_for 5 overlay_gone || fail "the overlay stayed up after the drag"
}

# Ctrl+C, then the clipboard against the page's rendering (its first $1 rows
# when given: an area shorter than the page window).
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

"$tavik" >"$scratch/tavik.log" 2>&1 &
tavik_pid=$!
pids+=($tavik_pid)
wait_for 10 test -S "$XDG_RUNTIME_DIR/tavik-$(id -u)-${DISPLAY//[^A-Za-z0-9._-]/_}" ||
    fail "tavik did not start"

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
until at_end; do
    xdotool click 5
    sleep 0.3
done
sleep 0.5
copy_and_compare user-scroll

# 3. An area as tall as the screen: the status panel sits over the area.
start_page 600 $((screen_h - 1)) 100 0
start_scrolling 100 0 600 $((screen_h - 1))
wait_for 60 at_end || fail "auto-scroll never reached the end of the tall page"
sleep 1.5
copy_and_compare screen-tall

"$tavik" quit || true
