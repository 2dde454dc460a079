#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless sway: the scroll injector's wheel clicks as a Qt window of
# this session receives them.
#   scroll_injector.sh TEST
set -euo pipefail
QT_QPA_PLATFORM=wayland exec "$1"
