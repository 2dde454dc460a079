#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Scrolling captures of real text in real applications: xterm's scrollback and
# GTK's text view (zenity --text-info), each showing a log, a numbered list,
# source code with repeated blocks and a page of identical lines but one; GTK
# at scale 2 with the list; Chromium, which scrolls smoothly, with the log and
# at scale 2 with the list. For each, the page is first scrolled by hand
# one wheel click at a time and the application's own frames of the area
# kept; then Tavik takes the same area from the top; text_lines_judge.py says
# whether its image holds exactly the lines the application drew, each once,
# in order.
# Usage: text_scroll_capture.sh PATH/TO/tavik
# TAVIK_TEXT_SCROLL_REPORT_ONLY=1 runs every case and only prints the table,
# to measure a change to the stitcher; TAVIK_TEXT_SCROLL_CASES=REGEX runs the
# cases whose name matches; TAVIK_TEXT_SCROLL_KEEP=DIR keeps every case's
# frames and image there (a failing case's are kept under /tmp regardless).
set -euo pipefail

tavik=$1
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
e2e_tools="xwininfo"
source "$here/e2e_lib.sh"

[[ -x $py ]] && $py -c 'import numpy, PIL' 2>/dev/null ||
    { echo "SKIP: $py with numpy and PIL (python3-numpy, python3-pil) missing"; exit 77; }

report_only=${TAVIK_TEXT_SCROLL_REPORT_ONLY:-}
only=${TAVIK_TEXT_SCROLL_CASES:-.}
keep=${TAVIK_TEXT_SCROLL_KEEP:-}

app_pid=
app_title=
e2e_cleanup() { [[ -z $app_pid ]] || kill "$app_pid" 2>/dev/null; }

# --- The pages ---------------------------------------------------------------
# Lines short enough that no application wraps them: a wrapped line would be
# two lines on screen and one in the text.

make_contents() {
    $py - "$scratch" <<'EOF'
import random, sys
out = sys.argv[1]
random.seed(7)

def write(name, lines):
    with open(f"{out}/{name}.txt", "w") as f:
        f.write("\n".join(lines) + "\n")

# One shape for every line: only the number, level, id, time and bar differ.
levels = ["INFO ", "WARN ", "DEBUG", "ERROR"]
write("log", [f"{i + 1:05d} {levels[i % 4]} request served from cache node {random.getrandbits(32):08x} "
              f"at 12:{i // 60 % 60:02d}:{i % 60:02d} {'#' * (i % 29 + 1)}" for i in range(120)])

write("list", [f"{i + 1}. The scrolling capture keeps this line exactly once {'#' * (i % 40 + 1)}"
               for i in range(120)])

# Blank lines, braces alone on their line, and blocks that repeat to the
# letter, the way generated code and copied helpers do.
helper = ["static int clamp_value(int v, int lo, int hi)", "{", "    if (v < lo)", "        return lo;",
          "    if (v > hi)", "        return hi;", "    return v;", "}", ""]
code = ["#include <stdio.h>", "#include <stdlib.h>", ""]
for n in range(6):
    code += [f"/* Stage {n}: adds up the readings of sensor {n}. */",
             f"int stage_{n}(const int *values, int count)", "{", "    int total = 0;", "",
             "    for (int i = 0; i < count; i++) {", "        total += values[i];", "    }", "",
             "    return total;", "}", ""]
    if n % 3 == 0:
        code += helper * 2
write("code", code)

# Identical lines but one: only the odd line tells one place of the page from
# another, so the page is short enough (48 lines, the area about 29) for every
# frame to show it; frames of identical lines alone would not even show that
# the page moved.
same = ["Every line of this page is the same as the one before it."] * 48
same[23] = "Every line of this page is the same as the one before it, but this one."
write("same", same)
EOF
}

# --- The applications --------------------------------------------------------

# "x y w h" of window ID's inside (without the window manager's frame).
# Never without an id: xwininfo would then wait for a click on a window.
client_geometry() {
    [[ -n $1 ]] || return 1
    timeout 10 xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^  Width/ { w = $NF } /^  Height/ { h = $NF } END { print x, y, w, h }'
}

# Waits for the window titled $1 and moves it to X, Y; its id is `app_window`.
place_window() {
    local title=$1 x=$2 y=$3
    app_title=$title
    app_window=
    for _ in $(seq 75); do
        app_window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
        [[ -z $app_window ]] || break
        sleep 0.2
    done
    [[ -n $app_window ]] || return 1
    xdotool windowmove "$app_window" "$x" "$y"
    # The window manager's frame puts the inside a little off X, Y: wait for
    # the place to hold instead.
    local was= now
    for _ in $(seq 20); do
        sleep 0.2
        now=$(client_geometry "$app_window" 2>/dev/null) || return 1
        [[ $now == "$was" ]] && return 0
        was=$now
    done
    return 1
}

# Each opens the page in $1 (a text file) and sets `area` (x y w h) to a part
# of the window that shows only text: no border, no scroll bar, no buttons.

# xterm: the page is the scrollback. The cursor is hidden, so that the line it
# sits on looks the same whether xterm has the keyboard or not.
open_xterm() {
    local file=$1 title=tavik-text-xterm
    xterm -geometry 110x30+80+60 -fa 'DejaVu Sans Mono' -fs 11 -sl 5000 +sb -b 2 \
        -bg white -fg black -title "$title" \
        -e sh -c "printf '\\033[?25l'; cat '$file'; exec sleep 100000" 2>/dev/null &
    app_pid=$!
    place_window "$title" 80 60 || return 1
    local x y w h
    read -r x y w h < <(client_geometry "$app_window")
    # Inside the 2-pixel inner border; the height ends in the middle of the
    # terminal's last row, below the text.
    area=($((x + 2)) $((y + 2)) $((w - 4)) $((h - 14)))
    # Up to the scrollback's top: more clicks than the page has.
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    xdotool click --repeat $(($(wc -l <"$file") / 5 + 10)) --delay 2 4
}

# zenity's text dialog, a GTK 3 text view in a scrolled window, at GDK_SCALE $2.
# It opens at the page's top. At scale 2 the window is wider so that no line
# wraps, and taller so that a click (a share of the page's height) goes far
# enough for the case to take no longer than at scale 1.
open_zenity() {
    local file=$1 scale=$2 title=tavik-text-zenity
    local size=(900 700) at=(500 60)
    ((scale == 1)) || { size=(1800 1000); at=(40 30); }
    GDK_SCALE=$scale zenity --text-info --filename="$file" --title "$title" \
        --width $((size[0] / scale)) --height $((size[1] / scale)) >/dev/null 2>&1 &
    app_pid=$!
    place_window "$title" "${at[@]}" || return 1
    local x y w h s=$scale
    read -r x y w h < <(client_geometry "$app_window")
    # The view's frame is 12 pixels in (at scale 1), GTK's overlay scroll bar
    # comes and goes along its right edge and the dialog's buttons take the
    # bottom 50: the area keeps clear of all three.
    area=($((x + 16 * s)) $((y + 16 * s)) $((w - 56 * s)) $((h - 80 * s)))
}

# Chromium showing the text file in an app window (the page alone, no tool
# bar), at device scale $2, with its smooth scrolling: a click's move is drawn
# over about 100 ms in several steps.
open_chromium() {
    local file=$1 scale=$2
    local size=(1000 800) at=(100 60)
    ((scale == 1)) || { size=(1800 1000); at=(40 30); }
    rm -rf "$scratch/chromium"
    # --test-type: no warning bar about --no-sandbox (which running as root
    # needs). No session bus: the browser would otherwise start the desktop
    # portal and ask the keyring for a password in a window over the area.
    DBUS_SESSION_BUS_ADDRESS=disabled: chromium --no-sandbox --test-type --disable-gpu --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --password-store=basic --user-data-dir="$scratch/chromium" \
        --force-device-scale-factor="$scale" --window-size=$((size[0] / scale)),$((size[1] / scale)) \
        --app="file://$file" >/dev/null 2>&1 &
    app_pid=$!
    place_window "$(basename "$file")" "${at[@]}" || return 1
    local x y w h s=$scale
    read -r x y w h < <(client_geometry "$app_window")
    # Clear of the scroll bar, 15 pixels wide at scale 1.
    area=($((x + 4 * s)) $((y + 4 * s)) $((w - 28 * s)) $((h - 8 * s)))
}

# Also waits for the window to go: the next case's application has the same
# title, and its search must not find this one.
close_app() {
    [[ -z $app_pid ]] && return
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    [[ -z $app_title ]] ||
        wait_for 10 bash -c "! xdotool search --onlyvisible --name '^$app_title\$' >/dev/null 2>&1" || true
    app_title=
}

# --- One case ------------------------------------------------------------------

declare -a table=()
failed=0

grab() { $py "$here/text_scroll_grab.py" "$@"; }

# run_case NAME OPEN-FUNCTION CONTENT [ARGS...]
run_case() {
    local name=$1 open=$2 content=$3
    shift 3
    [[ $name =~ $only ]] || return 0
    local dir=$scratch/$name
    mkdir -p "$dir"
    local started=$SECONDS result
    # Said before the case runs, so that a run stopped from outside shows
    # which case it was in.
    echo "--- $name: running"
    one_case "$name" "$dir" "$open" "$scratch/$content.txt" "$@" >"$dir/result.txt" 2>&1 || true
    close_app
    result=$(<"$dir/result.txt")
    local summary
    summary=$(grep -m1 '^lines=' <<<"$result" || true)
    if [[ -z $summary ]] || ! grep -q '^exact$' <<<"$result"; then
        failed=1
        local kept=${keep:-/tmp/tavik-e2e-text-scroll}/$name
        rm -rf "$kept"
        mkdir -p "$kept"
        cp -a "$dir/." "$kept/"
        echo "--- $name: not exact ($((SECONDS - started)) s; frames and image in $kept)"
        grep -v '^exact$' <<<"$result" | sed 's/^/    /'
    else
        [[ -z $keep ]] || { mkdir -p "$keep/$name"; cp -a "$dir/." "$keep/$name/"; }
        echo "--- $name: exact ($((SECONDS - started)) s; $(grep -m1 '^times: ' <<<"$result" | cut -c8-))"
    fi
    table+=("$(printf '%-18s %s' "$name" "${summary:-no result}")")
}

# Prints the judge's summary, then "exact" when the image is exact.
one_case() {
    local name=$1 dir=$2 open=$3 file=$4
    shift 4
    "$open" "$file" "$@" || { echo "the application's window did not come"; return 1; }
    local x=${area[0]} y=${area[1]} w=${area[2]} h=${area[3]}
    grab still "$x" "$y" "$w" "$h" 0.5 20 || { echo "the application never settled"; return 1; }

    # The application's own frames, one wheel click apart.
    local started=$SECONDS
    grab frames "$dir/frames" "$x" "$y" "$w" "$h" >"$dir/clicks.log" ||
        { echo "grabbing the frames failed"; cat "$dir/clicks.log"; return 1; }
    # Back to the top, exactly as the first frame had it.
    xdotool click --repeat $(($(ls "$dir/frames" | wc -l) + 10)) --delay 2 4
    grab same "$dir/frames/0000.png" "$x" "$y" "$w" "$h" ||
        { echo "the page did not come back to its first frame"; return 1; }

    local frames=$((SECONDS - started))
    started=$SECONDS
    clear_clipboard
    timeout 30 "$tavik" scrolling || { echo "tavik scrolling exited with $?"; return 1; }
    wait_for 5 overlay_up || { echo "tavik scrolling opened no overlay"; return 1; }
    # With Alt held: the area lies a few pixels inside the application's
    # window, and its edges would otherwise snap to the window's.
    xdotool keydown alt
    drag_area "$x" "$y" "$w" "$h"
    xdotool keyup alt
    wait_for 5 overlay_gone || { echo "the overlay stayed up after the drag"; return 1; }
    # The auto-scroll ends by itself at the page's end; the page then stays put.
    grab moved "$dir/frames/0000.png" "$x" "$y" "$w" "$h" 10 || { echo "the auto-scroll never moved the page"; return 1; }
    grab still "$x" "$y" "$w" "$h" 3 120 || { echo "the page never stopped moving"; return 1; }
    xdotool key ctrl+c
    wait_for 15 clipboard_has_png || { echo "no PNG on the clipboard"; return 1; }
    # xclip waits as long as the owner does not answer.
    timeout 20 xclip -selection clipboard -t image/png -o >"$dir/capture.png" ||
        { echo "reading the PNG from the clipboard failed"; return 1; }
    echo "times: the application's frames $frames s, the capture $((SECONDS - started)) s"

    local verdict=0
    timeout 180 $py "$here/text_lines_judge.py" --text "$file" "$dir/frames" "$dir/capture.png" || verdict=$?
    ((verdict != 124)) || echo "the judge took longer than 180 s"
    [[ $verdict == 0 ]] && echo exact
    grep -v ' 1 picture(s)' "$dir/clicks.log" | sed 's/^/reference: /' | head -n 5
    return 0
}

# --- All cases ---------------------------------------------------------------

apps=()
for app in xterm zenity chromium; do
    if command -v "$app" >/dev/null; then apps+=("$app"); else echo "skip: $app missing"; fi
done
((${#apps[@]})) || { echo "SKIP: none of xterm, zenity and chromium is installed"; exit 77; }

make_contents
start_tavik

for app in "${apps[@]}"; do
    case $app in
    xterm)
        for c in log list code same; do run_case "xterm-$c" open_xterm "$c"; done ;;
    zenity)
        for c in log list code same; do run_case "zenity-$c" open_zenity "$c" 1; done
        run_case zenity-x2-list open_zenity list 2 ;;
    chromium)
        run_case chromium-log open_chromium log 1
        run_case chromium-x2-list open_chromium list 2 ;;
    esac
done

"$tavik" quit || true

echo "=== scrolling captures of text against the applications' own frames"
printf '%s\n' "${table[@]}"
[[ -n $report_only ]] && exit 0
((failed == 0)) || fail "some captures are not exact (see above)"
echo "ok: every capture holds exactly the application's lines"
