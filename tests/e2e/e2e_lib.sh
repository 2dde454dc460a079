# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end scripts: sourced after `tavik` is set to the path of
# the tavik command. Skips (exit 77) without a display or the tools named in
# $e2e_tools; gives the run a scratch folder and a session environment of its
# own; kills every pid in `pids` and runs `e2e_cleanup` (when defined) at exit.

for tool in xdotool xclip ${e2e_tools:-}; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[[ -n ${DISPLAY:-} ]] || { echo "SKIP: no DISPLAY"; exit 77; }

scratch=$(mktemp -d /tmp/tavik-e2e.XXXXXX)
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# Run from inside a Wayland desktop, the program would pick its Wayland back-end.
unset TAVIK_PLATFORM QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE
# A user who has been through the first start: no welcome window and no
# offer to move the program, which runs from the build folder here.
mkdir -p "$XDG_CONFIG_HOME/Tavik"
printf '[General]\nonboarding.shown=true\nmoveToApplications.declined=true\n' \
    >"$XDG_CONFIG_HOME/Tavik/Tavik.conf"

pids=()
e2e_exit() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    if declare -F e2e_cleanup >/dev/null; then e2e_cleanup || true; fi
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap e2e_exit EXIT

fail() {
    echo "FAIL: $*"
    if [[ -s $scratch/tavik.log ]]; then echo "--- tavik log"; cat "$scratch/tavik.log"; fi
    exit 1
}

# shellcheck source=../support/wait_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_lib.sh"

read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# The overlay: a visible window named Tavik that covers the whole screen.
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

# Starts the tray program and waits until it answers; its pid is `tavik_pid`.
# It starts as at login, with `tavik_start_args` (--background unless a
# script sets them): the test display has no tray, and a plain start would
# open the settings window there.
tavik_start_args=(--background)
start_tavik() {
    "$tavik" "${tavik_start_args[@]}" >"$scratch/tavik.log" 2>&1 &
    tavik_pid=$!
    pids+=("$tavik_pid")
    wait_for 10 test -S "$XDG_RUNTIME_DIR/tavik-$(id -u)-${DISPLAY//[^A-Za-z0-9._-]/_}" ||
        fail "tavik did not start"
}

# Drags a selection over (x, y, w, h) in the open overlay.
drag_area() {
    local x=$1 y=$2 w=$3 h=$4
    xdotool mousemove "$x" "$y" mousedown 1
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    xdotool mousemove $((x + w)) $((y + h)) mouseup 1
}

# Presses the area hot key until the overlay comes (the command given, else
# overlay_up, succeeds): the socket answers before the hot keys are taken, and
# a slower build shows the gap.
open_overlay_by_hot_key() {
    local up=("$@")
    ((${#up[@]})) || up=(overlay_up)
    for _ in $(seq 10); do
        xdotool key ctrl+shift+2
        wait_for 1 "${up[@]}" && return 0
    done
    fail "ctrl+shift+2 opened no overlay"
}

# The toast after a copy: a small visible window of the tray program (where
# no tray host holds its icon). "x y w h" of each, one a line.
toasts() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$tavik_pid" 2>/dev/null); do
        xdotool getwindowgeometry --shell "$id" 2>/dev/null |
            awk -F= '{ v[$1] = $2 } END { if (v["WIDTH"] < 1000) print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }'
    done
}
toast_up() { [[ -n $(toasts) ]]; }

# Real content with detail everywhere as the desktop's background, so that an
# area a pixel off or scaled shows; show_plain_desktop gives the plain one back
# for the tests after.
show_fractal_desktop() {
    convert -size "${screen_w}x${screen_h}" plasma:fractal -depth 8 "$scratch/desk.png"
    # display(1) answers 1 even when it has set the background.
    display -window root "$scratch/desk.png" || true
}
show_plain_desktop() {
    convert -size 8x8 xc:black "$scratch/black.png" && display -window root "$scratch/black.png"
}

# Fails unless the clipboard's PNG is w x h and, pixel for pixel, the image
# that the ImageMagick operands after `where` make.
#   clipboard_is NAME W H WHERE OPERAND...
clipboard_is() {
    local name=$1 w=$2 h=$3 where=$4 got
    shift 4
    xclip -selection clipboard -t image/png -o >"$scratch/clip.png"
    got=$(convert "$scratch/clip.png" -format '%wx%h ' -write info:- \( "$@" \) \
        -metric AE -compare -format '%[distortion]' info: 2>&1) || true
    [[ $got == "${w}x${h} 0" ]] ||
        fail "$name: clipboard ${got% *} with ${got#* } pixels off, expected ${w}x${h} equal to the screen at $where"
}

# The centre of the tray icon, the small "Tavik" window that a tray host holds
# ("x y"), or nothing while there is none.
tray_icon_centre() {
    xwininfo -root -tree | awk '/"Tavik": \("tavik" "Tavik"\)/ {
        split($NF, at, "+"); split($(NF - 1), size, "[x+]")
        if (size[1] < 100) { print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); exit }
    }'
}
# A function, so that wait_for asks again each time.
tray_icon_shown() { [[ -n $(tray_icon_centre) ]]; }
