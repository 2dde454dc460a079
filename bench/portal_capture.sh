#!/usr/bin/env bash
# Capture time through the screenshot portal on a headless sway, against grim
# in the same run: bench_portal_capture under sway (headless, pixman
# renderer), PipeWire, xdg-desktop-portal-wlr and xdg-desktop-portal, all on
# a private session bus.
# Usage: bench/portal_capture.sh BUILD_DIR [one|two] [benchmark options...]
#   two: a second 1280x720 output right of the 1920x1080 one.
# Needs sway, grim, pipewire, wireplumber, xdg-desktop-portal,
# xdg-desktop-portal-wlr and python3-gi. sway refuses to run as root: as root
# the script runs itself as the user TAVIK_BENCH_USER (default wltest), which
# must exist (useradd -U -M -d /nonexistent -s /bin/sh wltest).
# Measured on 2 cores under a load of 4 (median of 5 runs of 1 s or more):
# one 1920x1080 output, portal 214 ms, grim 203 ms; 1920x1080 + 1280x720,
# one 3200x1080 picture, portal 389 ms, grim 380 ms. The portal adds little
# to the capture itself, which is grim's software work.
set -euo pipefail

build=$(realpath "$1")
layout=${2:-one}
shift $(($# >= 2 ? 2 : 1))
bench=$build/bench/bench_portal_capture
for tool in sway grim pipewire wireplumber python3 /usr/libexec/xdg-desktop-portal \
    /usr/libexec/xdg-desktop-portal-wlr "$bench"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 1; }
done

if [[ $(id -u) == 0 ]]; then
    user=${TAVIK_BENCH_USER:-wltest}
    id "$user" >/dev/null || { echo "no user $user to run sway as"; exit 1; }
    scratch=$(mktemp -d /tmp/tavik-portal-bench.XXXXXX)
    chown "$user:" "$scratch"
    script=$scratch/portal_capture.sh
    install -m 755 -o "$user" "$(realpath "$0")" "$script"
    # The build folder is read through a link the user can follow.
    exec setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups env -i \
        PATH=/usr/bin:/bin HOME="$scratch" TAVIK_BENCH_SCRATCH="$scratch" \
        dbus-run-session -- "$script" "$build" "$layout" "$@"
fi
if [[ -z ${TAVIK_BENCH_SCRATCH:-} ]]; then
    export TAVIK_BENCH_SCRATCH=$(mktemp -d /tmp/tavik-portal-bench.XXXXXX)
    exec dbus-run-session -- "$0" "$build" "$layout" "$@"
fi

scratch=$TAVIK_BENCH_SCRATCH
export HOME=$scratch XDG_RUNTIME_DIR=$scratch/runtime XDG_CURRENT_DESKTOP=sway
mkdir -p "$XDG_RUNTIME_DIR" "$scratch/portals"
chmod 700 "$XDG_RUNTIME_DIR"

pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

wait_for() { # seconds, then a test command
    local until=$((SECONDS + $1)); shift
    until "$@"; do
        ((SECONDS < until)) || { echo "timed out waiting for: $*"; exit 1; }
        sleep 0.05
    done
}

printf 'output HEADLESS-1 resolution 1920x1080 position 0 0\n' >"$scratch/sway.conf"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$scratch/sway.conf" >"$scratch/sway.log" 2>&1 &
pids+=($!)
wait_for 10 compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null
export SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock")
export WAYLAND_DISPLAY=$(cd "$XDG_RUNTIME_DIR" && compgen -G 'wayland-*' | grep -v lock | head -1)
if [[ $layout == two ]]; then
    swaymsg -q create_output
    swaymsg -q output HEADLESS-2 resolution 1280x720 position 1920 0
fi
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP SWAYSOCK

pipewire >"$scratch/pipewire.log" 2>&1 &
pids+=($!)
wireplumber >"$scratch/wireplumber.log" 2>&1 &
pids+=($!)

# xdg-desktop-portal exports the Screenshot interface only when some back-end
# also offers Access; the wlr one does not, so a stand-in that allows does.
cat >"$scratch/access.py" <<'PY'
from gi.repository import Gio, GLib
XML = """<node><interface name="org.freedesktop.impl.portal.Access">
<method name="AccessDialog"><arg type="o" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
<arg type="u" direction="out"/><arg type="a{sv}" direction="out"/></method></interface></node>"""
def call(conn, sender, path, iface, method, params, invocation):
    invocation.return_value(GLib.Variant("(ua{sv})", (0, {})))
def acquired(conn, name):
    conn.register_object("/org/freedesktop/portal/desktop",
                         Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None, None)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.impl.portal.desktop.tavikbench",
                 Gio.BusNameOwnerFlags.NONE, None, acquired, None)
GLib.MainLoop().run()
PY
printf '[portal]\nDBusName=org.freedesktop.impl.portal.desktop.tavikbench\nInterfaces=org.freedesktop.impl.portal.Access;\nUseIn=sway\n' \
    >"$scratch/portals/tavikbench.portal"
cp /usr/share/xdg-desktop-portal/portals/wlr.portal "$scratch/portals/"

/usr/libexec/xdg-desktop-portal-wlr >"$scratch/xdpw.log" 2>&1 &
pids+=($!)
python3 "$scratch/access.py" &
pids+=($!)
gdbus wait --session --timeout 10 org.freedesktop.impl.portal.desktop.wlr
gdbus wait --session --timeout 10 org.freedesktop.impl.portal.desktop.tavikbench
XDG_DESKTOP_PORTAL_DIR=$scratch/portals /usr/libexec/xdg-desktop-portal -r \
    >"$scratch/xdp.log" 2>&1 &
pids+=($!)
gdbus wait --session --timeout 10 org.freedesktop.portal.Desktop

QT_QPA_PLATFORM=offscreen "$bench" "$@"
