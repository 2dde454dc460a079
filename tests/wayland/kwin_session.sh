#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test script inside a headless KWin (KDE Plasma) session of its own:
# a private session bus, kglobalaccel inside KWin and the desktop portal with
# KDE's back-end (see kwin_inner.sh).
#   kwin_session.sh SCRIPT PROGRAM...
# As sway_session.sh: SCRIPT gets the copied PROGRAMs as its arguments, and
# under root the session runs as the unprivileged user tavik-wayland. KWin's
# binary carries a file capability (cap_sys_resource) that a container's
# bounding set may lack, which makes exec fail; a copy without it runs, as
# long as its name still ends in kwin_wayland. TAVIK_KWIN_OUTPUTS sets how
# many outputs KWin has (see kwin_inner.sh). Exit 77 when KWin is not
# installed (scripts/test --kde installs it).
set -euo pipefail

script=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
portal_kde=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
for tool in kwin_wayland gdbus python3 /usr/libexec/xdg-desktop-portal "$portal_kde"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

source "$here/session_lib.sh"

session_prepare kwin "$script" "$@"
mkdir -p "$base/home/Pictures"
cp "$(command -v kwin_wayland)" "$base/bin/kwin_wayland"
session_run TAVIK_PORTAL_KDE="$portal_kde" TAVIK_KWIN_OUTPUTS="${TAVIK_KWIN_OUTPUTS:-1}" -- \
    "$base/tests/kwin_inner.sh" "$base/tests/$script" "${programs[@]}"
