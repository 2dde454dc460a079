#!/usr/bin/env bash
# Runs a test script inside a headless sway session of its own: a private
# session bus, PipeWire and the desktop portal (see sway_inner.sh).
#   sway_session.sh MODE SCRIPT PROGRAM...
# SCRIPT is a file of this folder (or a path); it gets the copied PROGRAMs as its
# arguments, in order. sway refuses to run as root, so under root the session
# runs as the unprivileged user tavik-wayland (made here when missing), with
# the scripts and programs copied where that user can read them: a checkout
# under /root would be out of its reach. Exit 77 when sway is not installed.
set -euo pipefail

mode=$1 script=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
for tool in sway swaymsg grim wtype wl-paste pipewire wireplumber gdbus \
    /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

base=$(mktemp -d /tmp/tavik-sway.XXXXXX)
chmod 755 "$base"
cleanup() { rm -rf "$base"; }
trap cleanup EXIT
mkdir -p "$base/tests" "$base/bin" "$base/home" "$base/xdg"
cp "$here"/*.sh "$here"/*.py "$base/tests/"
# A script from elsewhere (a benchmark) joins them.
if [[ $script == */* ]]; then
    cp "$script" "$base/tests/"
    script=$(basename "$script")
fi
programs=()
for program in "$@"; do
    cp "$program" "$base/bin/"
    programs+=("$base/bin/$(basename "$program")")
done
# tavik starts tavik-desktop from beside itself.
for program in "$@"; do
    beside=$(dirname "$program")/tavik-desktop
    [[ $(basename "$program") == tavik && -x $beside ]] && cp "$beside" "$base/bin/"
done

inner=(env -i PATH=/usr/bin:/bin HOME="$base/home" XDG_RUNTIME_DIR="$base/xdg"
    TAVIK_SWAY_BASE="$base" LANG=C.UTF-8
    dbus-run-session -- "$base/tests/sway_inner.sh" "$mode" "$base/tests/$script" "${programs[@]}")
if ((EUID == 0)); then
    user=tavik-wayland
    id "$user" >/dev/null 2>&1 || useradd -r -U -M -d /nonexistent -s /usr/sbin/nologin "$user"
    chown -R "$user:" "$base"
    chmod 700 "$base/xdg"
    status=0
    setpriv --reuid="$user" --regid="$user" --init-groups "${inner[@]}" || status=$?
else
    chmod 700 "$base/xdg"
    status=0
    "${inner[@]}" || status=$?
fi
if ((status != 0 && status != 77)); then
    for log in "$base"/logs/*.log; do
        [[ -s $log ]] || continue
        echo "--- $(basename "$log")"
        tail -n 30 "$log"
    done
fi
exit "$status"
