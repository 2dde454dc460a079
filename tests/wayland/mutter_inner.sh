#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside a private session bus: headless Mutter, a remote desktop session
# that keeps a keyboard on its seat, the stand-in portal back-end, whose
# screenshot is the picture $TAVIK_SWAY_BASE/screen.png (made by the test),
# and the portal itself, then the test command. Started by mutter_session.sh;
# run it through that.
#   mutter_inner.sh COMMAND ARGS...
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=inner_lib.sh
source "$(dirname "$0")/inner_lib.sh"

export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
mutter --headless --wayland --no-x11 --virtual-monitor 1920x1080 --wayland-display wayland-mu \
    >"$base/logs/mutter.log" 2>&1 &
started+=($!)
wait_for 10 test -S "$XDG_RUNTIME_DIR/wayland-mu" || { echo "Mutter did not start"; exit 1; }
export WAYLAND_DISPLAY=wayland-mu
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP

unlock_keyring

# Headless Mutter's seat has no keyboard, so no window gets one and no
# clipboard flows, until a remote desktop session gives it one; the session
# lasts as long as the program that started it.
gdbus wait --session --timeout 20 org.gnome.Mutter.RemoteDesktop
/usr/bin/python3 "$here/mutter_keyboard.py" >"$base/logs/keyboard.log" 2>&1 &
started+=($!)
wait_for 10 grep -q '^started' "$base/logs/keyboard.log" ||
    { echo "no remote desktop session"; exit 1; }

# GNOME Shell's notifications, where Tavik's toasts go on GNOME.
/usr/bin/python3 "$here/stand_in_notifications.py" >"$base/logs/notifications.log" 2>&1 &
started+=($!)
gdbus wait --session --timeout 10 org.freedesktop.Notifications

# GNOME's own screenshot portal needs gnome-shell: the stand-in answers in
# its place, and only its back-end is offered.
/usr/bin/python3 "$here/stand_in_portal.py" --answer allow --screenshot-file "$base/screen.png" \
    --log "$base/logs/consent.log" &
started+=($!)
printf '[portal]\nDBusName=%s\nInterfaces=%s\nUseIn=gnome;\n' \
    org.freedesktop.impl.portal.desktop.tavikstandin \
    "org.freedesktop.impl.portal.Access;org.freedesktop.impl.portal.Screenshot;" \
    >"$base/portals/tavikstandin.portal"
gdbus wait --session --timeout 10 org.freedesktop.impl.portal.desktop.tavikstandin
XDG_DESKTOP_PORTAL_DIR=$base/portals /usr/libexec/xdg-desktop-portal -r \
    >"$base/logs/portal.log" 2>&1 &
started+=($!)
gdbus wait --session --timeout 10 org.freedesktop.portal.Desktop

"$@"
