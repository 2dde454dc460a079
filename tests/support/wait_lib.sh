# SPDX-License-Identifier: GPL-3.0-or-later
# wait_for, for the test scripts: the X11 end-to-end ones (e2e_lib.sh) and
# those of the headless Wayland sessions (inner_lib.sh, wayland_lib.sh).

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1; shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}
