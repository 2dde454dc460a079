#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless KWin with two outputs: where a window is placed and which
# screen a capture opens on, as KWin itself answers them (kde_place.cpp).
#   kde_place.sh TEST
set -euo pipefail
# No pointer moves in a headless session: KWin's active output follows the
# active window instead, so the test can choose it by placing its window.
mkdir -p "$HOME/.config"
printf '[Windows]\nActiveMouseScreen=false\n' >"$HOME/.config/kwinrc"
gdbus call --session --dest org.kde.KWin --object-path /KWin --method org.kde.KWin.reconfigure \
    >/dev/null
QT_QPA_PLATFORM=wayland exec "$1"
