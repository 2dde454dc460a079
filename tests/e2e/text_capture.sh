#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Text from scripts on a real X11 desktop: an xterm with a dark background
# shows known lines; `tavik fullscreen --text` prints them, `tavik area
# --text` prints those of a dragged area (and leaves them on the clipboard),
# Escape makes it end with status 1, and a screen without text gives status 1
# with "no text found".
# Usage: text_capture.sh PATH/TO/tavik   (needs DISPLAY, a window manager,
# xdotool, xclip, xterm and the English language pack).
set -euo pipefail

tavik=$1
e2e_tools="xterm xwininfo"
source "$(dirname "$0")/e2e_lib.sh"

e2e_cleanup() { [[ -S $socket ]] && "$tavik" quit; }
socket=$XDG_RUNTIME_DIR/tavik-$(id -u)-${DISPLAY//[^A-Za-z0-9._-]/_}

lines=("Deployment finished in 42 seconds"
    "Warning: disk usage above 90 percent"
    "Run make install to copy the files")
printf '%s\n' "${lines[@]}" >"$scratch/page.txt"

show_plain_desktop || true # display(1) answers 1 even when it has set the background
xdotool mousemove 5 5
start_tavik

# Every known line appears as a line of $1 (a file), or fail naming $2.
has_lines() {
    local file=$1 name=$2 line
    for line in "${lines[@]}"; do
        grep -qxF "$line" "$file" || fail "$name: '$line' not among: $(cat "$file")"
    done
    echo "ok: $name"
}

title=tavik-text-capture
xterm -geometry 60x8+200+150 -fa 'DejaVu Sans Mono' -fs 12 +sb -b 8 \
    -bg '#1e1f22' -fg '#d4d4d4' -title "$title" \
    -e sh -c "printf '\\033[?25l'; cat '$scratch/page.txt'; exec sleep 100000" 2>/dev/null &
xterm_pid=$!
pids+=("$xterm_pid")
wait_for 15 bash -c "xdotool search --onlyvisible --name '^$title\$' >/dev/null 2>&1" ||
    fail "xterm did not show"
window=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
sleep 1
# The inside of the window: xdotool's place is the window manager's frame,
# whose title would be read too.
read -r X Y WIDTH HEIGHT < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } /^  Width/ { w = $NF } /^  Height/ { h = $NF }
    END { print x, y, w, h }')

# 1. The whole screen.
"$tavik" fullscreen --text >"$scratch/full.txt" 2>"$scratch/err" ||
    fail "fullscreen --text exited with $?: $(cat "$scratch/err")"
has_lines "$scratch/full.txt" "fullscreen --text"
overlay_gone || fail "fullscreen --text opened the editor"

# 2. An area, read as soon as it is dragged out; the text is on the clipboard too.
clear_clipboard
"$tavik" area --text >"$scratch/area.txt" 2>"$scratch/err" &
caller=$!
wait_for 10 overlay_up || fail "area --text opened no overlay"
drag_area "$X" "$Y" "$WIDTH" "$HEIGHT"
status=0
wait "$caller" || status=$?
[[ $status == 0 ]] || fail "area --text exited with $status: $(cat "$scratch/err")"
has_lines "$scratch/area.txt" "area --text"
[[ $(wc -l <"$scratch/area.txt") == 3 ]] || fail "area --text printed more: $(cat "$scratch/area.txt")"
wait_for 5 overlay_gone || fail "the editor stayed after the text was copied"
xclip -selection clipboard -o >"$scratch/clip.txt"
has_lines "$scratch/clip.txt" "area --text leaves the text on the clipboard"

# 3. Escape before any area: status 1, one line.
"$tavik" area --text >"$scratch/none.txt" 2>"$scratch/err" &
caller=$!
wait_for 10 overlay_up || fail "area --text opened no overlay"
xdotool key Escape
status=0
wait "$caller" || status=$?
[[ $status == 1 ]] || fail "a cancelled area --text gave status $status"
[[ $(cat "$scratch/err") == "tavik: capture cancelled" ]] || fail "cancelled: $(cat "$scratch/err")"
[[ ! -s $scratch/none.txt ]] || fail "a cancelled area printed: $(cat "$scratch/none.txt")"
echo "ok: a cancelled area --text"

# 4. Nothing to read.
kill "$xterm_pid"
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^$title\$' >/dev/null 2>&1" ||
    fail "xterm did not close"
# Tavik's own toast ("Text copied · 3 lines") is text on the screen too.
no_toast() { ! toast_up; }
wait_for 10 no_toast || fail "the toast stayed"
status=0
"$tavik" fullscreen --text >"$scratch/empty.txt" 2>"$scratch/err" || status=$?
[[ $status == 1 ]] || fail "a screen without text gave status $status: $(cat "$scratch/empty.txt")"
[[ $(cat "$scratch/err") == "tavik: no text found" ]] || fail "no text: $(cat "$scratch/err")"
echo "ok: no text found"
