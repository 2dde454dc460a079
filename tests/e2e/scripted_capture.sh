#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Captures from scripts on a real X11 desktop: `tavik fullscreen --output -`
# into a pipe, `--output FILE`, `--clipboard`, `tavik area --output FILE` with
# a drag and Ctrl+C, a cancelled area, a file that cannot be written, a reader
# that goes away and a tray program that dies while its caller waits. Every
# image is compared with the screen as ImageMagick takes it.
# Usage: scripted_capture.sh PATH/TO/tavik   (needs DISPLAY, a window manager,
# xdotool, xclip and ImageMagick).
set -euo pipefail

tavik=$1
e2e_tools="import compare identify"
source "$(dirname "$0")/e2e_lib.sh"

socket=$XDG_RUNTIME_DIR/tavik-$(id -u)-${DISPLAY//[^A-Za-z0-9._-]/_}

e2e_cleanup() {
    [[ -S $socket ]] && "$tavik" quit
    convert -size 8x8 xc:black "$scratch/black.png" && display -window root "$scratch/black.png"
}

convert -size "${screen_w}x${screen_h}" plasma:fractal -depth 8 "$scratch/desk.png"
display -window root "$scratch/desk.png" || true
xdotool mousemove 5 5
import -window root "$scratch/screen.png"

# Same pixels as $2 (a file), or fail naming $1.
same_as() {
    local name=$1 image=$2 reference=${3:-$scratch/screen.png} diff
    [[ -s $image ]] || fail "$name: no image"
    diff=$(compare -metric AE "$image" "$reference" null: 2>&1 || true)
    [[ $diff == 0 ]] || fail "$name: $diff pixels differ from the screen"
    echo "ok: $name"
}

# 1. Nothing runs yet: the caller starts the tray program and waits for it.
[[ ! -S $socket ]] || fail "a tray program runs already"
"$tavik" fullscreen --output - >"$scratch/stdout.png" 2>"$scratch/err" ||
    fail "fullscreen --output - exited with $?: $(cat "$scratch/err")"
same_as "fullscreen --output - (tray started for it)" "$scratch/stdout.png"
overlay_gone || fail "fullscreen --output opened the editor"

# 2. A relative file, taken from the caller's folder, replacing what was there.
mkdir "$scratch/here"
echo "old" >"$scratch/here/shot.png"
(cd "$scratch/here" && "$tavik" fullscreen --output shot.png) || fail "--output FILE exited with $?"
same_as "fullscreen --output FILE replaces the file" "$scratch/here/shot.png"
[[ -z $(find "$scratch/here" -name '*.png.*' -o -name '.*' -type f) ]] ||
    fail "a temporary file was left beside the image"

# 3. The clipboard.
clear_clipboard
"$tavik" fullscreen --clipboard || fail "--clipboard exited with $?"
wait_for 5 clipboard_has_png || fail "--clipboard: no PNG on the clipboard"
xclip -selection clipboard -t image/png -o >"$scratch/clip.png"
same_as "fullscreen --clipboard" "$scratch/clip.png"

# 4. A file that cannot be written: status 1 with the reason, the image on
#    the clipboard.
clear_clipboard
status=0
"$tavik" fullscreen --output "$scratch/missing/shot.png" 2>"$scratch/err" || status=$?
[[ $status == 1 ]] || fail "an unwritable file gave status $status"
grep -q "^tavik: cannot write $scratch/missing/shot.png" "$scratch/err" ||
    fail "unwritable file: $(cat "$scratch/err")"
[[ $(wc -l <"$scratch/err") == 1 ]] || fail "more than one line: $(cat "$scratch/err")"
wait_for 5 clipboard_has_png || fail "the unwritten image is not on the clipboard"
xclip -selection clipboard -t image/png -o >"$scratch/clip2.png"
same_as "unwritable file: status 1, image on the clipboard" "$scratch/clip2.png"

# 5. A reader that goes away after a few bytes: the caller ends with 1, the
#    tray program goes on.
set +o pipefail
"$tavik" fullscreen --output - 2>"$scratch/err" | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
set -o pipefail
[[ $status == 1 ]] || fail "a reader that went away gave status $status"
grep -q "^tavik: cannot write to standard output" "$scratch/err" || fail "$(cat "$scratch/err")"
"$tavik" fullscreen --output - >"$scratch/again.png" || fail "the tray program broke"
same_as "a reader that goes away ends the caller alone" "$scratch/again.png"

# 6. An area: drag, Ctrl+C; the file and the clipboard both get it.
clear_clipboard
import -window root -crop 300x200+400+300 +repage "$scratch/crop.png"
"$tavik" area --output "$scratch/area.png" 2>"$scratch/err" &
caller=$!
wait_for 10 overlay_up || fail "tavik area --output opened no overlay"
drag_area 400 300 300 200
sleep 0.2
xdotool key ctrl+c
status=0
wait "$caller" || status=$?
[[ $status == 0 ]] || fail "area --output exited with $status: $(cat "$scratch/err")"
[[ $(identify -format '%wx%h' "$scratch/area.png") == 300x200 ]] || fail "area image has the wrong size"
same_as "area --output FILE with Ctrl+C" "$scratch/area.png" "$scratch/crop.png"
xclip -selection clipboard -t image/png -o >"$scratch/area-clip.png"
same_as "area --output FILE: the clipboard too" "$scratch/area-clip.png" "$scratch/crop.png"

# 7. A cancelled area: status 1, one line, no file.
wait_for 5 overlay_gone || fail "the overlay stayed up"
"$tavik" area --output "$scratch/cancelled.png" 2>"$scratch/err" &
caller=$!
wait_for 10 overlay_up || fail "tavik area --output opened no overlay"
xdotool key Escape
status=0
wait "$caller" || status=$?
[[ $status == 1 ]] || fail "a cancelled area gave status $status"
[[ $(cat "$scratch/err") == "tavik: capture cancelled" ]] || fail "cancelled: $(cat "$scratch/err")"
[[ ! -e $scratch/cancelled.png ]] || fail "a cancelled area wrote a file"
echo "ok: cancelled area exits 1 and writes nothing"

# 8. The tray program dies while its caller waits: the caller ends too.
wait_for 5 overlay_gone || fail "the overlay stayed up"
"$tavik" quit
wait_for 10 test ! -S "$socket" || fail "tavik quit left the socket"
start_tavik
"$tavik" area --output "$scratch/never.png" 2>"$scratch/err" &
caller=$!
wait_for 10 overlay_up || fail "tavik area --output opened no overlay"
kill -9 "$tavik_pid"
status=0
wait_for 10 bash -c "! kill -0 $caller 2>/dev/null" || fail "the caller waits for a dead program"
wait "$caller" || status=$?
[[ $status == 1 ]] || fail "a dead tray program gave status $status"
grep -q "^tavik: the program in the tray ended" "$scratch/err" || fail "$(cat "$scratch/err")"
echo "ok: the caller ends when the tray program dies"
