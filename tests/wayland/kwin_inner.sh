#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside a private session bus: headless KWin (which hosts kglobalaccel),
# KDE's portal back-end and the portal itself, then the test command.
# Started by kwin_session.sh; run it through that.
#   kwin_inner.sh COMMAND ARGS...
set -euo pipefail

# shellcheck source=inner_lib.sh
source "$(dirname "$0")/inner_lib.sh"

export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true
# TAVIK_KWIN_OUTPUTS outputs of 1920x1080 side by side, one by default.
"$base/bin/kwin_wayland" --virtual --width 1920 --height 1080 --no-lockscreen \
    --output-count "${TAVIK_KWIN_OUTPUTS:-1}" --socket wayland-kw >"$base/logs/kwin.log" 2>&1 &
started+=($!)
wait_for 10 test -S "$XDG_RUNTIME_DIR/wayland-kw" || { echo "KWin did not start"; exit 1; }
export WAYLAND_DISPLAY=wayland-kw
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP KDE_FULL_SESSION
unlock_keyring
gdbus wait --session --timeout 20 org.kde.kglobalaccel

# Before KDE's portal, which posts notifications (see the stand-in).
/usr/bin/python3 "$(dirname "$0")/stand_in_notifications.py" >"$base/logs/notifications.log" 2>&1 &
started+=($!)
gdbus wait --session --timeout 20 org.freedesktop.Notifications

QT_QPA_PLATFORM=wayland "$TAVIK_PORTAL_KDE" >"$base/logs/portal-kde.log" 2>&1 &
started+=($!)
gdbus wait --session --timeout 20 org.freedesktop.impl.portal.desktop.kde
# Only KDE's back-end: the others installed would start without a display.
cp /usr/share/xdg-desktop-portal/portals/kde.portal "$base/portals/"
XDG_DESKTOP_PORTAL_DIR=$base/portals /usr/libexec/xdg-desktop-portal -r \
    >"$base/logs/portal.log" 2>&1 &
started+=($!)
gdbus wait --session --timeout 20 org.freedesktop.portal.Desktop

"$@"
