# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by sway_session.sh and kwin_session.sh, which run a test script in a
# headless Wayland session of its own. Sourced with `here` set to this
# folder. Compositors refuse root (sway) or need a user's runtime folder, so
# under root the session runs as the unprivileged user tavik-wayland (made
# here when missing), with the scripts and programs copied where that user
# can read them: a checkout under /root would be out of its reach.

# Makes the session's folder, $base, removed at exit; copies this folder's
# scripts, SCRIPT (when it is a path: a benchmark) and the PROGRAMs into it.
# Sets `script` to the copied script's name and `programs` to the copies.
#   session_prepare NAME SCRIPT PROGRAM...
session_prepare() {
    local name=$1 program beside
    script=$2
    shift 2
    base=$(mktemp -d "/tmp/tavik-$name.XXXXXX")
    chmod 755 "$base"
    trap session_cleanup EXIT
    mkdir -p "$base/tests" "$base/support" "$base/bin" "$base/home" "$base/xdg"
    cp "$here"/*.sh "$here"/*.py "$base/tests/"
    # What the scripts share with the X11 ones, beside them as in the tree.
    cp "$here/../support/wait_lib.sh" "$base/support/"
    if [[ $script == */* ]]; then
        cp "$script" "$base/tests/"
        script=$(basename "$script")
    fi
    programs=()
    for program in "$@"; do
        cp "$program" "$base/bin/"
        programs+=("$base/bin/$(basename "$program")")
        # tavik starts tavik-desktop from beside itself.
        beside=$(dirname "$program")/tavik-desktop
        if [[ $(basename "$program") == tavik && -x $beside ]]; then
            cp "$beside" "$base/bin/"
        fi
    done
}

# The document portal leaves its FUSE mount in the runtime folder.
# shellcheck disable=SC2317 # run by the trap
session_cleanup() {
    umount "$base/xdg/doc" 2>/dev/null || fusermount3 -u "$base/xdg/doc" 2>/dev/null || true
    rm -rf "$base"
}

# Runs INNER with a clean environment on a private session bus, as the test
# user under root; prints the session's logs when it fails. Exits with its
# status.
#   session_run ENV=VALUE... -- INNER ARG...
session_run() {
    local settings=()
    while [[ $1 != -- ]]; do settings+=("$1"); shift; done
    shift
    local inner=(env -i PATH=/usr/bin:/bin HOME="$base/home" XDG_RUNTIME_DIR="$base/xdg"
        TAVIK_SWAY_BASE="$base" LANG=C.UTF-8 "${settings[@]}" dbus-run-session -- "$@")
    local status=0 user=tavik-wayland log
    if ((EUID == 0)); then
        id "$user" >/dev/null 2>&1 || useradd -r -U -M -d /nonexistent -s /usr/sbin/nologin "$user"
        chown -R "$user:" "$base"
        chmod 700 "$base/xdg"
        setpriv --reuid="$user" --regid="$user" --init-groups "${inner[@]}" || status=$?
    else
        chmod 700 "$base/xdg"
        "${inner[@]}" || status=$?
    fi
    if ((status != 0 && status != 77)); then
        for log in "$base"/logs/*.log; do
            [[ -s $log ]] || continue
            echo "--- $(basename "$log")"
            tail -n 30 "$log"
        done
    fi
    exit "$status"
}
