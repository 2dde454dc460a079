#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside a private session bus: headless sway, PipeWire, the desktop portal
# with its wlroots back-end (or the stand-in that asks for consent), then the
# test command. Started by sway_session.sh; run it through that.
#   sway_inner.sh MODE COMMAND ARGS...
# MODE: "wlr" shoots with xdg-desktop-portal-wlr and allows every screenshot;
# "deny" puts the stand-in's own version-2 Screenshot in front, whose
# consent question is answered no.
set -euo pipefail

mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=inner_lib.sh
source "$(dirname "$0")/inner_lib.sh"

cat >"$base/sway.conf" <<CONF
output HEADLESS-1 resolution 1920x1080 position 0 0 bg #203040 solid_color
default_border none
CONF
export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
sway -c "$base/sway.conf" >"$base/logs/sway.log" 2>&1 &
started+=($!)
socket_up() { [[ -n $(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock") ]] && [[ -S $XDG_RUNTIME_DIR/wayland-1 ]]; }
wait_for 10 socket_up || { echo "sway did not start"; cat "$base/logs/sway.log"; exit 1; }
export WAYLAND_DISPLAY=wayland-1
SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -1)
export SWAYSOCK
unset WLR_BACKENDS WLR_LIBINPUT_NO_DEVICES WLR_RENDERER
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP SWAYSOCK

unlock_keyring

# xdg-desktop-portal-wlr leaves at once without PipeWire.
pipewire >"$base/logs/pipewire.log" 2>&1 &
started+=($!)
wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { echo "PipeWire did not start"; exit 1; }
wireplumber >"$base/logs/wireplumber.log" 2>&1 &
started+=($!)

stand_in=(/usr/bin/python3 "$here/stand_in_portal.py" --log "$base/logs/consent.log")
if [[ $mode == wlr ]]; then
    /usr/libexec/xdg-desktop-portal-wlr >"$base/logs/xdpw.log" 2>&1 &
    started+=($!)
    gdbus wait --session --timeout 10 org.freedesktop.impl.portal.desktop.wlr
    cp /usr/share/xdg-desktop-portal/portals/wlr.portal "$base/portals/"
    "${stand_in[@]}" --answer allow &
    interfaces="org.freedesktop.impl.portal.Access;"
else
    "${stand_in[@]}" --answer deny --screenshot &
    interfaces="org.freedesktop.impl.portal.Access;org.freedesktop.impl.portal.Screenshot;"
fi
started+=($!)
printf '[portal]\nDBusName=org.freedesktop.impl.portal.desktop.tavikstandin\nInterfaces=%s\nUseIn=sway;\n' \
    "$interfaces" >"$base/portals/tavikstandin.portal"
gdbus wait --session --timeout 10 org.freedesktop.impl.portal.desktop.tavikstandin
XDG_DESKTOP_PORTAL_DIR=$base/portals /usr/libexec/xdg-desktop-portal -r \
    >"$base/logs/portal.log" 2>&1 &
started+=($!)
gdbus wait --session --timeout 10 org.freedesktop.portal.Desktop

"$@"
