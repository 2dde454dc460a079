#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Capture time through the screenshot portal on a headless sway, against grim
# in the same run: bench_portal_capture in the session of
# tests/wayland/sway_session.sh (sway with the pixman renderer, PipeWire,
# xdg-desktop-portal-wlr and xdg-desktop-portal on a private session bus;
# under root it runs as an unprivileged user of its own).
# Usage: bench/portal_capture.sh BUILD_DIR [one|two] [benchmark options...]
#   two: a second 1280x720 output right of the 1920x1080 one.
# Needs what tests/wayland/sway_session.sh needs.
# Measured on 2 cores under a load of 4 (median of 5 runs of 1 s or more):
# one 1920x1080 output, portal 214 ms, grim 203 ms; 1920x1080 + 1280x720,
# one 3200x1080 picture, portal 389 ms, grim 380 ms. The portal adds little
# to the capture itself, which is grim's software work.
set -euo pipefail

if [[ -z ${TAVIK_SWAY_BASE:-} ]]; then
    build=$(realpath "${1:?usage: portal_capture.sh BUILD_DIR [one|two] [benchmark options...]}")
    layout=${2:-one}
    shift $(($# >= 2 ? 2 : 1))
    here=$(cd "$(dirname "$0")" && pwd)
    # The session passes on files only: the layout and options go in one.
    settings=$(mktemp -d /tmp/tavik-portal-bench.XXXXXX)
    trap 'rm -rf "$settings"' EXIT
    printf '%s\n' "$layout" "$@" >"$settings/settings"
    "$here/../tests/wayland/sway_session.sh" wlr "$here/portal_capture.sh" \
        "$settings/settings" "$build/bench/bench_portal_capture"
    exit
fi

# Inside the session.
mapfile -t settings <"$1"
bench=$2
if [[ ${settings[0]} == two ]]; then
    swaymsg -q create_output
    swaymsg -q output HEADLESS-2 resolution 1280x720 position 1920 0
fi
QT_QPA_PLATFORM=offscreen "$bench" "${settings[@]:1}"
