# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts of scrolling captures in a headless session
# (scroll_capture.sh, scroll_panels.sh): sourced after wayland_lib.sh, with
# `page` set to the path of tavik-test-scroll-page. The panel takes no
# keyboard focus, so its buttons are pressed through AT-SPI. What differs
# between desktops is in the functions of the section below, as sway has
# them; kde_lib.sh, sourced after this, has KWin's.

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
atspi() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi.py" "$@"; }

scroll_y() { cut -d' ' -f1 "$scratch/status" 2>/dev/null; }
max_scroll() { cut -d' ' -f2 "$scratch/status" 2>/dev/null; }
at_end() { [[ -s $scratch/status && $(scroll_y) == "$(max_scroll)" ]]; }
scrolled() { [[ -s $scratch/status && $(scroll_y) -gt 0 ]]; }

# --- The desktop's part.
# The page's window, titled "Tavik test page", at size $1 x $2 and place
# $3,$4: asked for before it maps (as floating, with no border), and waited
# for once it has.
before_page_maps() {
    swaymsg 'default_floating_border none' >/dev/null
    swaymsg "for_window [title=\"^Tavik test page\$\"] \"floating enable, resize set $1 $2, move position $3 $4\"" \
        >/dev/null
}
page_placed() {
    local w=$1 h=$2 x=$3 y=$4
    placed() {
        swaymsg -t get_tree | jq -e --argjson w "$w" --argjson h "$h" --argjson x "$x" \
            --argjson y "$y" '.. | objects | select(.name? == "Tavik test page")
            | select(.rect.x == $x and .rect.y == $y and .rect.width == $w and .rect.height == $h)' \
            >/dev/null
    }
    wait_for 10 placed
}
drag_pointer() { "$input" drag "$@"; }
# A key or keys joined by "+", as tavik-test-wl-input names them: ctrl+c.
press_key() { "$input" key "$1"; }
# $3 wheel clicks at $1,$2, down when positive.
wheel() { "$input" scroll "$1" "$2" "$3"; }
forget_clipboard() { printf 'before the capture' | wl-copy; }
# Writes the PNG on the clipboard to $1; fails when there is none.
paste_png() {
    clipboard_has_png() { wl-paste -l 2>/dev/null | grep -qx image/png; }
    wait_for 15 clipboard_has_png && wl-paste -t image/png >"$1"
}
paste_text() { wl-paste -n 2>/dev/null; }
# Writes what the screen shows at $1,$2, $3 x $4 to $5.
screen_png() { grim -g "$1,$2 $3x$4" "$5"; }
# The desktop's part for a script that runs on both: sway's above, or on KDE
# Plasma kde_lib.sh's. $1 is the program that drives the desktop's input on
# sway (tavik-test-wl-input) or reads its clipboard on KDE
# (tavik-test-wl-clipboard).
use_desktop() {
    if [[ ${XDG_CURRENT_DESKTOP:-} == KDE ]]; then
        reader=$1
        # shellcheck source=kde_lib.sh
        source "$(dirname "${BASH_SOURCE[0]}")/kde_lib.sh"
    else
        input=$1
    fi
}
# ---

page_pid=
# The page at WxH+X+Y, by default 600 x 700 at 660,100, mid-screen, where
# sway itself would float the capture's panel, over the page. The keys it
# gets go to $scratch/keys, a line each.
#   start_page [SECTIONS [WxH+X+Y]]
start_page() {
    local sections=${1:-14} geometry=${2:-600x700+660+100}
    local w h x y
    IFS='x+' read -r w h x y <<<"$geometry"
    [[ -n $page_pid ]] && { kill "$page_pid" 2>/dev/null || true; wait "$page_pid" 2>/dev/null || true; }
    rm -f "$scratch/status" "$scratch/truth.png" "$scratch/keys"
    before_page_maps "$w" "$h" "$x" "$y"
    "$page" --window "$geometry" --truth "$scratch/truth.png" --status "$scratch/status" \
        --sections "$sections" --keys "$scratch/keys" >"$scratch/page.log" 2>&1 &
    page_pid=$!
    pids+=("$page_pid")
    page_placed "$w" "$h" "$x" "$y" || fail "the test page is not at $geometry"
    wait_for 10 test -s "$scratch/truth.png" || fail "the test page wrote no truth"
    sleep 0.3
}

# `tavik scrolling`, then a drag from X1,Y1 to X2,Y2.
start_scrolling() {
    forget_clipboard
    "$tavik" scrolling || fail "tavik scrolling exited with $?"
    wait_for 5 overlay_up || fail "tavik scrolling opened no editor"
    drag_pointer "$@"
    wait_for 5 overlay_gone || fail "the editor stayed up after the drag"
}

# The copy against the page's own rendering, cut to the area's width.
copy_and_compare() {
    atspi press "Copy image" 10 >/dev/null || fail "$1: no Copy image button to press"
    compare_copy "$@"
}
compare_copy() {
    local name=$1 width=$2
    paste_png "$scratch/$name.png" || fail "$name: no PNG on the clipboard"
    convert "$scratch/truth.png" -crop "${width}x100000+0+0" +repage "$scratch/truth-$name.png"
    same_image "$scratch/$name.png" "$scratch/truth-$name.png" "$name"
    echo "ok: $name ($(identify -format '%wx%h' "$scratch/$name.png"), pixel for pixel)"
}
