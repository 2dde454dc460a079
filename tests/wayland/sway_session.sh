#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test script inside a headless sway session of its own: a private
# session bus, PipeWire and the desktop portal (see sway_inner.sh).
#   sway_session.sh MODE SCRIPT PROGRAM...
# SCRIPT is a file of this folder (or a path); it gets the copied PROGRAMs as
# its arguments, in order. Under root the session runs as an unprivileged
# user (see session_lib.sh). Exit 77 when sway is not installed.
set -euo pipefail

mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
for tool in sway swaymsg swaybg grim wl-paste pipewire wireplumber gdbus \
    /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
source "$here/session_lib.sh"

session_prepare sway "$@"
session_run -- "$base/tests/sway_inner.sh" "$mode" "$base/tests/$script" "${programs[@]}"
