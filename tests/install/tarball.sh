#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tarball of an already built tree, made by cpack into a scratch folder:
# one top folder with the desktop program's tree and a manifest that lists
# exactly its files. Then, on the test display, copies unpacked from it as a
# user would: the first start offers the move, which takes the manifest's
# files into the applications folder and leaves a file of the user's where it
# was; the area hot key closes the offer and captures; a script's capture
# from such a copy gets its image without the offer ever showing.
# Usage: tarball.sh BUILD_DIR APPLICATION_ID
set -euo pipefail

build=$1
app_id=$2
tavik=unset
command -v cpack >/dev/null || { echo "SKIP: cpack missing"; exit 77; }
source "$(dirname "$0")/../e2e/e2e_lib.sh"

(cd "$build" && cpack -G TGZ -B "$scratch/pack" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log"; fail "cpack -G TGZ"; }
shopt -s nullglob
tarballs=("$scratch"/pack/tavik-*-linux-*.tar.gz)
((${#tarballs[@]} == 1)) || fail "expected one tarball, got: ${tarballs[*]:-none}"
tarball=${tarballs[0]}
top=$(basename "$tarball" .tar.gz)
tar tzf "$tarball" >"$scratch/entries"
grep -v "^$top/" "$scratch/entries" && fail "entries outside the top folder $top"
for file in bin/tavik libexec/tavik/tavik-desktop tavik.manifest \
    "share/applications/$app_id.desktop" share/man/man1/tavik.1.gz; do
    grep -qxF "$top/$file" "$scratch/entries" || fail "$file is not in the tarball"
done
grep -E "^$top/(usr/|sbin/|lib/systemd/)" "$scratch/entries" &&
    fail "the tarball holds more than the desktop program's tree"
echo "ok: $(basename "$tarball") holds the desktop program under $top/"

# The manifest's paths, without its comments.
listed() { grep -v '^#' "$1/tavik.manifest" | sort; }
# Files and links under $1, relative to it.
files_under() { (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | sort); }

home=$scratch/home
unpack() {
    mkdir -p "$home/Downloads/$1"
    tar xzf "$tarball" -C "$home/Downloads/$1"
    echo "$home/Downloads/$1/$top"
}
first=$(unpack first)
diff <(listed "$first") <(files_under "$first" | grep -vx tavik.manifest) ||
    fail "the manifest does not list exactly the tarball's files"
echo "ok: the manifest lists the $(listed "$first" | wc -l) files of the tree"

# A user who has seen the welcome window and never answered the offer; the
# home, trash and menu entries are the test's own.
export HOME=$home XDG_DATA_HOME=$home/.local/share
fresh_settings() { printf '[General]\nonboarding.shown=true\n' >"$XDG_CONFIG_HOME/Tavik/Tavik.conf"; }
# As root /opt is writable and comes first: a private /opt for the program
# and what it starts, so that the test never writes into the machine's own.
applications=$home/.local/opt
in_private_opt=()
if ((EUID == 0)); then
    mkdir -p "$scratch/opt"
    applications=$scratch/opt
    in_private_opt=(unshare -m --propagation private sh -c
        'mount --bind "$0" /opt && exec "$@"' "$scratch/opt")
    "${in_private_opt[@]}" true 2>/dev/null || { echo "SKIP: no private mount namespace"; exit 77; }
fi

socket=$XDG_RUNTIME_DIR/tavik-$(id -u)-${DISPLAY//[^A-Za-z0-9._-]/_}
# The offer: a dialog window named Tavik.
offers() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Tavik$' 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG && echo "$id"
    done
}
offer_up() { [[ -n $(offers) ]]; }
offer_gone() { ! offer_up; }
running_from() { [[ $(readlink "/proc/$(pgrep -nx tavik-desktop)/exe" 2>/dev/null) == "$1" ]]; }
quit_tavik() {
    [[ -S $socket ]] || return 0
    "$build/src/tavik" quit
    wait_for 10 test ! -S "$socket" || fail "tavik quit left the socket"
}
e2e_cleanup() {
    [[ -S $socket ]] || return 0
    "$build/src/tavik" quit
    wait_for 10 test ! -S "$socket"
}

# 1. The move: Return takes the offer's default, "Move to Applications".
listed "$first" | cat - <(echo tavik.manifest) | sort >"$scratch/tavik-files"
echo "my notes" >"$first/notes.txt"
fresh_settings
"${in_private_opt[@]}" "$first/bin/tavik" >"$scratch/tavik.log" 2>&1 &
pids+=($!)
wait_for 15 offer_up || fail "the unpacked copy offered no move"
xdotool windowactivate --sync "$(offers | head -1)" key --clearmodifiers Return
moved=/opt/Tavik
((EUID == 0)) || moved=$applications/Tavik
wait_for 15 running_from "$moved/libexec/tavik/tavik-desktop" ||
    fail "no tavik-desktop runs from $moved after the move"
destination=$applications/Tavik
diff "$scratch/tavik-files" <(files_under "$destination") ||
    fail "the applications folder holds other files than the manifest's"
[[ $(files_under "$first") == notes.txt ]] ||
    fail "the unpacked folder holds $(files_under "$first" | tr '\n' ' ')instead of the user's file alone"
trashed=$(sed -n 's/^Path=//p' "$XDG_DATA_HOME"/Trash/info/*.trashinfo | sort)
diff <(sed "s|^|$first/|" "$scratch/tavik-files") <(echo "$trashed") ||
    fail "the trash holds other files than the manifest's"
grep -qxF "Exec=\"$moved/bin/tavik\"" "$XDG_DATA_HOME/applications/$app_id.desktop" ||
    fail "the menu entry does not start $moved/bin/tavik"
echo "ok: the move took the manifest's files to $moved, the user's file stayed"
quit_tavik

# 2. The area hot key while the offer is up: the offer closes, the editor
#    opens, and the next start asks again.
rm -rf "$applications/Tavik"
second=$(unpack second)
fresh_settings
"${in_private_opt[@]}" "$second/bin/tavik" >"$scratch/tavik.log" 2>&1 &
pids+=($!)
wait_for 15 offer_up || fail "the unpacked copy offered no move"
open_overlay_by_hot_key
offer_gone || fail "the offer stayed up under the editor"
xdotool key Escape
wait_for 5 overlay_gone || fail "Escape left the editor open"
grep -q declined "$XDG_CONFIG_HOME/Tavik/Tavik.conf" && fail "a capture was stored as a refusal"
[[ -x $second/libexec/tavik/tavik-desktop ]] || fail "the copy was moved"
echo "ok: the hot key closed the offer and captured"
quit_tavik

# 3. A script's capture starts the copy in the tray without the offer.
fresh_settings
seen=$scratch/offers-seen
: >"$seen"
"${in_private_opt[@]}" "$second/bin/tavik" fullscreen --output "$scratch/shot.png" &
script=$!
while kill -0 "$script" 2>/dev/null; do
    offers >>"$seen"
    sleep 0.02
done
wait "$script" || fail "the script's capture exited with $?"
[[ -s $scratch/shot.png ]] || fail "the script's capture wrote no image"
[[ ! -s $seen ]] || fail "the offer showed while a script waited for its capture"
offer_gone || fail "the offer came up after the script's capture"
echo "ok: a script's capture from the copy, no offer"
