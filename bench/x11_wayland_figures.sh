#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# X11 and Wayland side by side at 1920x1080, in one run: capture time and the
# overlay's first paint. Both desktops run at once in one headless sway
# session (tests/wayland/sway_session.sh): sway with PipeWire and the
# screenshot portal, and beside it Xvfb with openbox, each showing the same
# fractal picture; one Tavik tray program on each.
#   Capture: the X11 back-end's MIT-SHM capture of the display (as
#   bench_screen_capture measures it, Qt's grabWindow beside it) against the
#   portal screenshot and grim in the same sway (as bench_portal_capture
#   measures them: grim's figure includes writing and reading its PNG).
#   First paint: `tavik area` with the tray program running, then the hot key
#   (xdotool on X11, tavik-test-wl-input on sway). On X11 overlay_latency_probe
#   times the first frame on the screen (a block polled every ms with
#   GetImage). On sway overlay_latency_sway_probe times sway's IPC "new"
#   window event, which comes with the surface's first buffer, i.e. the first
#   painted frame handed to the compositor, and then the frame seen on the
#   screen by a grim shot of a block (an upper bound: it includes that shot).
# Rounds alternate which desktop goes first; one untimed overlay on each
# first. Medians of ROUNDS rounds.
# Usage: bench/x11_wayland_figures.sh BUILD_DIR [ROUNDS]   (default 9)
# Needs what tests/wayland/sway_session.sh needs, and Xvfb, openbox,
# xdotool, xev, ImageMagick.
# Measured on 2 cores, 3 runs of 9 rounds, builds kept out (the median of the
# runs' medians, the runs' range in brackets):
#   capture    X11 MIT-SHM 1.5 ms [1.5] (Qt grabWindow 4.4 [4.2-8.6]);
#              portal 468 ms [439-500], grim 488 ms [438-496];
#              portal/grim 1.00 [0.94-1.02], portal/X11 309 [292-332]
#   tavik area X11 first paint 96 ms [94-115]; sway new 537 ms [495-541],
#              seen 628 ms [579-634]; sway/X11 5.3 [4.7-5.6] (new), 6.1 (seen)
#   hot key    X11 105 ms [104-119]; sway new 638 ms [606-694], seen 727 ms
#              [695-797]; sway/X11 5.9 [5.4-6.6] (new), 6.7 (seen)
#   A grim shot of the block took 50-60 ms. On sway the overlay waits for its
#   frozen screen from the portal, which is most of its time: the fractal is
#   the dearest case for the PNG the portal writes (on sway's plain
#   background the portal answers in about 150 ms). On Xvfb the X11 capture
#   is a copy of memory, with no graphics card to read back from.
set -euo pipefail

if [[ -z ${TAVIK_SWAY_BASE:-} ]]; then
    build=$(realpath "${1:?usage: x11_wayland_figures.sh BUILD_DIR [ROUNDS]}")
    rounds=${2:-9}
    [[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a positive number"; exit 2; }
    here=$(cd "$(dirname "$0")" && pwd)
    programs=("$build/src/tavik" "$build/tests/wayland/tavik-test-wl-input"
        "$build/bench/bench_screen_capture" "$build/bench/bench_portal_capture"
        "$build/bench/overlay_latency_probe" "$build/bench/overlay_latency_sway_probe")
    for tool in Xvfb openbox xdotool xev convert jq "${programs[@]}"; do
        command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 1; }
    done
    # The session passes on files only: the rounds go in one.
    settings=$(mktemp -d /tmp/tavik-figures.XXXXXX)
    trap 'rm -rf "$settings"' EXIT
    echo "$rounds" >"$settings/rounds"
    "$here/../tests/wayland/sway_session.sh" wlr "$here/x11_wayland_figures.sh" \
        "$settings/rounds" "${programs[@]}"
    exit
fi

# Inside the session.
rounds=$(<"$1")
tavik=$2 input=$3 screen_bench=$4 portal_bench=$5 x11_probe=$6 sway_probe=$7
# shellcheck source-path=SCRIPTDIR source=../tests/wayland/sway_lib.sh
source "$(dirname "$0")/sway_lib.sh"
# The X11 copy gets settings of its own (a first start already past).
cp -r "$XDG_CONFIG_HOME" "$scratch/x11-config"

exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp +extension MIT-SHM \
    >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 x_display <&5 || fail "Xvfb did not start"
on_x11() {
    env -u WAYLAND_DISPLAY -u SWAYSOCK -u XDG_CURRENT_DESKTOP XDG_SESSION_TYPE=x11 \
        TAVIK_PLATFORM=x11 DISPLAY=":$x_display" QT_QPA_PLATFORM=xcb \
        XDG_CONFIG_HOME="$scratch/x11-config" "$@"
}
on_x11 openbox >/dev/null 2>&1 &
pids+=($!)

show_fractal_background # sway's, into $scratch/desk.png
on_x11 display -window root "$scratch/desk.png" || true # answers 1 even when done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Column $2 of the lines of file $1 that start with name $3 (tab-separated).
column_median() { awk -F '\t' -v n="$3" -v c="$2" '$1 == n { print $c }' "$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# One run of a benchmark program, appended to file $1 as "name<TAB>ms" lines.
bench_round() {
    local file=$1; shift
    "$@" --benchmark_out="$scratch/bench.json" --benchmark_out_format=json >/dev/null 2>&1 ||
        fail "$* failed"
    jq -r '.benchmarks[] | "\(.name | sub("/min_time:.*"; ""))\t\(.real_time)"' \
        "$scratch/bench.json" >>"$file"
}
x11_capture() {
    bench_round "$scratch/capture" on_x11 "$screen_bench" \
        '--benchmark_filter=^(grabWindowBaseline|captureDisplay/sharedMemory)'
}
wayland_capture() {
    bench_round "$scratch/capture" env QT_QPA_PLATFORM=offscreen "$portal_bench" \
        '--benchmark_filter=^(grim \(baseline\)|portal screenshot)$'
}

: >"$scratch/capture"
for ((i = 0; i < rounds; i++)); do
    if ((i % 2)); then wayland_capture; x11_capture; else x11_capture; wayland_capture; fi
done

# The tray programs, and one overlay on each out of the way of the figures
# (on sway the hot key is bound a moment after the start).
on_x11 "$tavik" >"$scratch/tavik-x11.log" 2>&1 &
pids+=($!)
start_tavik
sleep 3
on_x11 xdotool mousemove 1900 1000
"$input" move 1900 1000
press_area_hot_key
"$input" key escape
wait_for 5 overlay_gone || fail "Escape left the overlay open"
on_x11 "$tavik" area
sleep 1
on_x11 xdotool key Escape
sleep 0.8

# One timed overlay into file $1, then Escape.
x11_overlay() {
    local file=$1; shift
    on_x11 "$x11_probe" 200 200 -- "$@" >>"$file" 2>/dev/null || echo timeout >>"$file"
    sleep 0.4
    on_x11 xdotool key Escape
    sleep 0.8
}
sway_overlay() {
    local file=$1; shift
    "$sway_probe" 200 200 -- "$@" >>"$file" 2>/dev/null || echo timeout >>"$file"
    sleep 0.4
    "$input" key escape
    wait_for 5 overlay_gone || fail "Escape left the overlay open"
    sleep 0.8
}
x11_round() {
    x11_overlay "$scratch/x11-area" "$tavik" area
    x11_overlay "$scratch/x11-key" xdotool key ctrl+shift+2
}
sway_round() {
    sway_overlay "$scratch/sway-area" "$tavik" area
    sway_overlay "$scratch/sway-key" "$input" key ctrl+shift+2
}
: >"$scratch/x11-area"; : >"$scratch/x11-key"; : >"$scratch/sway-area"; : >"$scratch/sway-key"
for ((i = 0; i < rounds; i++)); do
    if ((i % 2)); then sway_round; x11_round; else x11_round; sway_round; fi
done

# Column $2 of file $1's timed runs, and how many timed out.
field() { { grep -v timeout "$1" || true; } | cut -d' ' -f"$2" | median; }
timeouts() { grep -c timeout "$1" || true; }

echo "Medians of $rounds alternating rounds, 1920x1080, fractal picture on both screens"
x_shm=$(column_median "$scratch/capture" 2 captureDisplay/sharedMemory)
x_qt=$(column_median "$scratch/capture" 2 grabWindowBaseline)
w_portal=$(column_median "$scratch/capture" 2 "portal screenshot")
w_grim=$(column_median "$scratch/capture" 2 "grim (baseline)")
printf 'capture   X11 MIT-SHM %7.1f ms (Qt grabWindow %.1f ms)   portal %7.1f ms   grim %7.1f ms\n' \
    "$x_shm" "$x_qt" "$w_portal" "$w_grim"
echo "          portal/grim $(ratio "$w_portal" "$w_grim")   portal/X11 $(ratio "$w_portal" "$x_shm")"
for path in area key; do
    x=$scratch/x11-$path s=$scratch/sway-$path
    x_paint=$(field "$x" 2) s_new=$(field "$s" 1) s_seen=$(field "$s" 2)
    printf '%-9s X11 paint %6.1f ms (%s timeouts)   sway new %6.1f seen %6.1f ms (grim shot %.1f ms, %s timeouts)\n' \
        "$path" "$x_paint" "$(timeouts "$x")" "$s_new" "$s_seen" "$(field "$s" 3)" "$(timeouts "$s")"
    echo "          sway new/X11 paint $(ratio "$s_new" "$x_paint")   sway seen/X11 paint $(ratio "$s_seen" "$x_paint")"
done
"$tavik" quit
