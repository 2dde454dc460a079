#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# From the command to the capture overlay mapped and first painted, for
# `tavik area` and for the peer's `flameshot gui`, in alternating runs on an
# Xvfb desktop with real content (3840x2160 unless SIZE says otherwise); then
# the hot-key path alone, where Tavik's time goes on both paths (the steps it
# marks with TAVIK_TRACE_CAPTURE set, lined up with the probe's clock), and
# the idle memory of both tray programs.
# Usage: bench/overlay_latency.sh BUILD_DIR [ROUNDS [SIZE]]   (default 9 rounds, 3840x2160)
# Needs Xvfb, openbox, trayer, xdotool, xev, ImageMagick and flameshot.
# Both tray programs run beside a real tray host, as on a desktop: without
# one the peer's daemon skips its tray icon and stays at a third of its size.
set -euo pipefail

# The peer's daemon lives on the session bus; give the run one of its own.
if [[ -z ${TAVIK_BENCH_IN_SESSION:-} ]]; then
    export TAVIK_BENCH_IN_SESSION=1
    exec dbus-run-session -- "$0" "$@"
fi

build=$(realpath "$1")
rounds=${2:-9}
size=${3:-3840x2160}
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "SIZE is WIDTHxHEIGHT, not $size"; exit 1; }
width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
tavik=$build/src/tavik
probe=$build/bench/overlay_latency_probe
for tool in Xvfb openbox trayer xdotool xev convert flameshot "$tavik" "$probe"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 1; }
done

scratch=$(mktemp -d /tmp/tavik-bench.XXXXXX)
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config HOME=$scratch/home
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset TAVIK_PLATFORM QT_QPA_PLATFORM
# Past the first start: no welcome window or move offer in the way.
mkdir -p "$XDG_CONFIG_HOME/Tavik"
printf '[General]\nonboarding.shown=true\nmoveToApplications.declined=true\n' \
    >"$XDG_CONFIG_HOME/Tavik/Tavik.conf"

pids=()
main_shell=$BASHPID
cleanup() {
    # Only the script itself cleans up, never a subshell of it.
    [[ $BASHPID == "$main_shell" ]] || return 0
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 ${size}x24 -nolisten tcp +extension MIT-SHM >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 display <&5 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
convert -size "$size" plasma:fractal -depth 8 "$scratch/desk.png" || { echo "convert: $?"; exit 1; }
display -window root "$scratch/desk.png" || true # answers 1 even when done

# Both Tavik processes, the tray program and each `tavik` command, mark
# their steps on standard error.
export TAVIK_TRACE_CAPTURE=1
"$tavik" >/dev/null 2>"$scratch/tray.trace" &
tavik_pid=$!
pids+=($tavik_pid)
TAVIK_TRACE_CAPTURE= flameshot >/dev/null 2>&1 &
pids+=($!)
sleep 3 # both daemons settle (first-use costs out of the way)
# The peer's daemon: the flameshot process on this display.
flameshot_pid=
for p in $(pgrep -x flameshot); do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY"; then
        flameshot_pid=$p
    fi
done
[[ -n $flameshot_pid ]] || echo "note: no flameshot daemon stayed up; gui runs start their own"

rss() { ps -o rss= -p "$1" | awk '{ printf "%.1f", $1 / 1024 }'; }
start_t=$(rss "$tavik_pid")
start_f=
[[ -n $flameshot_pid ]] && start_f=$(rss "$flameshot_pid")

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run, appended to file $1: the probe starts the command; Escape
# closes the overlay.
run() {
    local file=$1; shift
    xdotool mousemove $((width / 2 - 20)) $((height / 2 - 80))
    "$probe" $((width / 2)) $((height / 2)) -- "$@" >>"$file" 2>>"$scratch/commands.trace" ||
        echo timeout >>"$file"
    sleep 0.4
    xdotool key Escape
    sleep 0.8
}

: >"$scratch/tavik" ; : >"$scratch/flameshot" ; : >"$scratch/hotkey"
for ((i = 0; i < rounds; i++)); do
    run "$scratch/tavik" "$tavik" area
    run "$scratch/flameshot" flameshot gui
    run "$scratch/hotkey" xdotool key ctrl+shift+2
done

report() {
    local name=$1 file=$2 timeouts
    timeouts=$(grep -c timeout "$file" || true)
    grep -v timeout "$file" >"$file.ok" || true
    printf '%-24s map %7.1f ms   first paint %7.1f ms   (%d runs, %d timeouts)\n' "$name" \
        "$(cut -d' ' -f1 "$file.ok" | median)" "$(cut -d' ' -f2 "$file.ok" | median)" \
        "$(wc -l <"$file.ok")" "$timeouts"
}
echo "Medians of $rounds alternating rounds on $size:"
report "tavik area" "$scratch/tavik"
report "flameshot gui" "$scratch/flameshot"
report "hot key (xdotool)" "$scratch/hotkey"
t=$(cut -d' ' -f2 "$scratch/tavik.ok" | median)
f=$(cut -d' ' -f2 "$scratch/flameshot.ok" | median)
awk -v t="$t" -v f="$f" 'BEGIN { printf "first paint ratio tavik/flameshot: %.2f (goal <= 0.30)\n", t / f }'

# Each step of a run: its first mark after the probe started the command,
# in ms from that start; the medians over the runs, in the order they came.
breakdown() {
    local name=$1 file=$2
    echo "Where the time goes, $name (median ms from the start; $rounds runs):"
    python3 - "$file" "$scratch/tray.trace" "$scratch/commands.trace" <<'PY'
import statistics, sys
runs = [l.split() for l in open(sys.argv[1]) if len(l.split()) == 3]
marks = []
for path in sys.argv[2:]:
    for line in open(path, errors="replace"):
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] == "tavik-trace":
            marks.append((int(parts[1]), parts[2].strip()))
marks.sort()
steps = {}
for map_ms, paint_ms, start in runs:
    start = int(start)
    seen = {}
    for ns, step in marks:
        if start <= ns <= start + 5_000_000_000 and step not in seen:
            seen[step] = (ns - start) / 1e6
    seen["window mapped (X server)"] = float(map_ms)
    seen["first frame on the screen"] = float(paint_ms)
    for step, ms in seen.items():
        steps.setdefault(step, []).append(ms)
for step, values in sorted(steps.items(), key=lambda kv: statistics.median(kv[1])):
    print(f"  {statistics.median(values):8.1f}  {step}")
PY
}
breakdown "tavik area" "$scratch/tavik"
breakdown "hot key" "$scratch/hotkey"

sleep 3 # idle: the last capture's memory has had time to go
r_t=$(rss "$tavik_pid")
if [[ -n $flameshot_pid ]] && kill -0 "$flameshot_pid" 2>/dev/null; then
    r_f=$(rss "$flameshot_pid")
    echo "idle RSS after start-up: tavik $start_t MB, flameshot daemon $start_f MB"
    echo "idle RSS after the captures: tavik $r_t MB, flameshot daemon $r_f MB"
    awk -v t="$r_t" -v f="$r_f" 'BEGIN { printf "idle RSS ratio: %.2f (goal <= 0.50)\n", t / f }'
else
    echo "idle RSS: tavik $start_t MB after start-up, $r_t MB after the captures (no flameshot daemon to compare)"
fi
