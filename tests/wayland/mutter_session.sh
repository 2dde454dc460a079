#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test script inside a headless Mutter (GNOME's compositor, without
# gnome-shell) session of its own: a private session bus, a remote desktop
# session that gives Mutter's seat a keyboard, and the desktop portal with
# only the stand-in back-end (see mutter_inner.sh).
#   mutter_session.sh SCRIPT PROGRAM...
# As sway_session.sh: SCRIPT gets the copied PROGRAMs as its arguments, and
# under root the session runs as the unprivileged user tavik-wayland. Exit 77
# when Mutter is not installed (scripts/test --gnome installs it).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
for tool in mutter gdbus python3 convert /usr/libexec/xdg-desktop-portal; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
/usr/bin/python3 -c 'import gi' 2>/dev/null || { echo "SKIP: python3-gi missing"; exit 77; }

source "$here/session_lib.sh"

session_prepare mutter "$@"
session_run -- "$base/tests/mutter_inner.sh" "$base/tests/$script" "${programs[@]}"
