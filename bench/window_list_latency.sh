#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What reading the other programs' windows adds to opening the overlay: from
# `tavik area` to the overlay's first painted frame on a desktop with no other
# window and on one with 50 xterms, in alternating rounds. Each desktop is a
# 3840x2160 Xvfb with openbox and a tray program of its own, so that both
# rounds of a pair run on the same machine at the same moment.
# Usage: bench/window_list_latency.sh BUILD_DIR [ROUNDS] [WINDOWS]
#   (default 9 rounds, 50 windows). Needs Xvfb, openbox, xdotool, xterm,
#   ImageMagick and the overlay_latency_probe of the build.
set -euo pipefail

build=$(realpath "$1")
rounds=${2:-9}
windows=${3:-50}
tavik=$build/src/tavik
probe=$build/bench/overlay_latency_probe
for tool in Xvfb openbox xdotool xterm convert "$tavik" "$probe"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 1; }
done

scratch=$(mktemp -d /tmp/tavik-bench.XXXXXX)
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config HOME=$scratch/home
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset TAVIK_PLATFORM QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME/Tavik"
printf '[General]\nonboarding.shown=true\nmoveToApplications.declined=true\n' \
    >"$XDG_CONFIG_HOME/Tavik/Tavik.conf"

pids=()
main_shell=$BASHPID
cleanup() {
    [[ $BASHPID == "$main_shell" ]] || return 0
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

convert -size 3840x2160 plasma:fractal -depth 8 "$scratch/desk.png"

# A display of its own, its number in `display`.
start_xvfb() {
    local fd
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 3840x2160x24 -nolisten tcp +extension MIT-SHM \
        >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 20 display <&"$fd" || { echo "Xvfb did not start"; exit 1; }
}
start_xvfb
empty=$display
start_xvfb
crowded=$display
for display in "$empty" "$crowded"; do
    DISPLAY=:$display openbox >/dev/null 2>&1 &
    pids+=($!)
done
sleep 0.5
for display in "$empty" "$crowded"; do
    DISPLAY=:$display display -window root "$scratch/desk.png" || true
done
# The windows fill the upper half; the lower half stays bare for the pointer
# and the probe, so that no window is offered where the probe looks.
for ((i = 0; i < windows; i++)); do
    DISPLAY=:$crowded xterm -geometry "24x6+$((20 + (i % 10) * 380))+$((20 + (i / 10) * 200))" \
        -e sleep 3600 &
    pids+=($!)
done
for display in "$empty" "$crowded"; do
    DISPLAY=:$display "$tavik" --background >/dev/null 2>&1 &
    pids+=($!)
done
sleep 5 # the xterms mapped, the tray programs' first-use costs out of the way
listed=$(DISPLAY=:$crowded xprop -root _NET_CLIENT_LIST_STACKING | tr ',' '\n' | grep -c 0x || true)
echo "windows the window manager lists on the crowded desktop: $listed"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run on display $1, appended to file $2; Escape closes the overlay.
run() {
    local display=$1 file=$2
    DISPLAY=:$display xdotool mousemove 1900 2000
    DISPLAY=:$display "$probe" 1920 1700 -- "$tavik" area >>"$file" 2>/dev/null ||
        echo timeout >>"$file"
    sleep 0.4
    DISPLAY=:$display xdotool key Escape
    sleep 0.8
}

: >"$scratch/empty"
: >"$scratch/crowded"
for ((i = 0; i < rounds; i++)); do
    run "$empty" "$scratch/empty"
    run "$crowded" "$scratch/crowded"
done

report() {
    local name=$1 file=$2 timeouts
    timeouts=$(grep -c timeout "$file" || true)
    grep -v timeout "$file" >"$file.ok" || true
    printf '%-22s map %7.1f ms   first paint %7.1f ms   (%d runs, %d timeouts)\n' "$name" \
        "$(cut -d' ' -f1 "$file.ok" | median)" "$(cut -d' ' -f2 "$file.ok" | median)" \
        "$(wc -l <"$file.ok")" "$timeouts"
}
echo "Medians of $rounds alternating rounds on 3840x2160:"
report "no other window" "$scratch/empty"
report "$windows xterms" "$scratch/crowded"
e=$(cut -d' ' -f2 "$scratch/empty.ok" | median)
c=$(cut -d' ' -f2 "$scratch/crowded.ok" | median)
awk -v e="$e" -v c="$c" -v n="$windows" \
    'BEGIN { printf "first paint ratio %d windows / none: %.3f (goal <= 1.10)\n", n, c / e }'
