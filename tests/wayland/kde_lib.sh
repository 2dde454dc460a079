# SPDX-License-Identifier: GPL-3.0-or-later
# KWin's part of the scripts in a headless KDE Plasma session
# (kwin_session.sh) that wayland_lib.sh and scroll_lib.sh serve on sway: sourced
# after them by scroll_lib.sh's use_desktop, which sets `reader` to the path
# of tavik-test-wl-clipboard. KWin
# answers no IPC of sway's: its windows are read and moved by scripts it runs
# (kwin_windows.py), the pointer and keyboard are the remote desktop portal's
# (portal_input.py), and only the window with the keyboard may read the
# clipboard.

kde_tool() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/$1" "${@:2}"; }

tavik_windows() { kde_tool kwin_windows.py list | awk '$5 == "app.tavik.Tavik" { $5 = ""; print }' | tr -s ' '; }
overlay_up() { tavik_windows | grep -q '^0 0 1920 1080 '; }

before_page_maps() { :; }
page_placed() {
    local w=$1 h=$2 x=$3 y=$4
    placed() {
        kde_tool kwin_windows.py place "Tavik test page" "$x" "$y" "$w" "$h" &&
            kde_tool kwin_windows.py list | grep -q "^$x $y $w $h [^ ]* Tavik test page\$"
    }
    wait_for 10 placed
}
# The pointer then waits in the screen's bottom-right corner, out of the
# pictures, which show it on KDE.
drag_pointer() { kde_tool portal_input.py drag "$@" move 1919 1079; }
press_key() { kde_tool portal_input.py key "$1"; }
wheel() { kde_tool portal_input.py scroll "$@" move 1919 1079; }
# Each copy is compared with a page of its own width: an image left from an
# earlier one fails.
forget_clipboard() { :; }
paste_png() { "$reader" --png "$1" >/dev/null 2>&1; }
paste_text() { "$reader" 2>/dev/null; }
screen_png() {
    kde_tool portal_shot.py "$scratch/screen.png" &&
        convert "$scratch/screen.png" -crop "$3x$4+$1+$2" +repage "$5"
}
