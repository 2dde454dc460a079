#!/usr/bin/env bash
# Runs a test script inside a headless KWin (KDE Plasma) session of its own:
# a private session bus, kglobalaccel inside KWin and the desktop portal with
# KDE's back-end (see kwin_inner.sh).
#   kwin_session.sh SCRIPT PROGRAM...
# As sway_session.sh: SCRIPT gets the copied PROGRAMs as its arguments, and
# under root the session runs as the unprivileged user tavik-wayland. KWin's
# binary carries a file capability (cap_sys_resource) that a container's
# bounding set may lack, which makes exec fail; a copy without it runs, as
# long as its name still ends in kwin_wayland. Exit 77 when KWin is not
# installed (scripts/test --kde installs it).
set -euo pipefail

script=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
portal_kde=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
for tool in kwin_wayland gdbus python3 /usr/libexec/xdg-desktop-portal "$portal_kde"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

base=$(mktemp -d /tmp/tavik-kwin.XXXXXX)
chmod 755 "$base"
# The document portal leaves its FUSE mount in the runtime folder.
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    umount "$base/xdg/doc" 2>/dev/null || fusermount3 -u "$base/xdg/doc" 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
mkdir -p "$base/tests" "$base/bin" "$base/home/Pictures" "$base/xdg"
cp "$here"/*.sh "$here"/*.py "$base/tests/"
cp "$(command -v kwin_wayland)" "$base/bin/kwin_wayland"
programs=()
for program in "$@"; do
    cp "$program" "$base/bin/"
    programs+=("$base/bin/$(basename "$program")")
    beside=$(dirname "$program")/tavik-desktop
    [[ $(basename "$program") == tavik && -x $beside ]] && cp "$beside" "$base/bin/"
done

inner=(env -i PATH=/usr/bin:/bin HOME="$base/home" XDG_RUNTIME_DIR="$base/xdg"
    TAVIK_SWAY_BASE="$base" LANG=C.UTF-8 TAVIK_PORTAL_KDE="$portal_kde"
    dbus-run-session -- "$base/tests/kwin_inner.sh" "$base/tests/$script" "${programs[@]}")
status=0
if ((EUID == 0)); then
    user=tavik-wayland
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
