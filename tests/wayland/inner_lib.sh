# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts that start a headless session's programs on its
# private bus (sway_inner.sh, kwin_inner.sh, mutter_inner.sh): the session's
# folder, and the programs they start, stopped in reverse order at exit.

base=${TAVIK_SWAY_BASE:?run this through its session script}
mkdir -p "$base/portals" "$base/logs"

started=()
finish() {
    local i
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do kill "${started[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap finish EXIT

# shellcheck source=../support/wait_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_lib.sh"

# The secret store, unlocked: without that, storing the upload key would
# prompt for a new keyring's password.
unlock_keyring() {
    command -v gnome-keyring-daemon >/dev/null || return 0
    printf 'tavik-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
    eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)" || true
}
