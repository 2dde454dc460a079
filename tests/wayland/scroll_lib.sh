# Shared by the scripts of scrolling captures in headless sway
# (scroll_capture.sh, scroll_panels.sh): sourced after sway_lib.sh, with
# `page` set to the path of tavik-test-scroll-page. The panel takes no
# keyboard focus, so its buttons are pressed through AT-SPI.

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
atspi() { /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi.py" "$@"; }

scroll_y() { cut -d' ' -f1 "$scratch/status" 2>/dev/null; }
max_scroll() { cut -d' ' -f2 "$scratch/status" 2>/dev/null; }
at_end() { [[ -s $scratch/status && $(scroll_y) == "$(max_scroll)" ]]; }
scrolled() { [[ -s $scratch/status && $(scroll_y) -gt 0 ]]; }

# The page floats with no border where its geometry says: by default
# 600 x 700 at 660,100, mid-screen, where sway itself would float the
# capture's panel, over the page.
swaymsg 'default_floating_border none' >/dev/null
page_pid=
#   start_page [SECTIONS [WxH+X+Y]]
start_page() {
    local sections=${1:-14} geometry=${2:-600x700+660+100}
    local w h x y
    IFS='x+' read -r w h x y <<<"$geometry"
    swaymsg "for_window [title=\"^Tavik test page\$\"] \"floating enable, resize set $w $h, move position $x $y\"" \
        >/dev/null
    [[ -n $page_pid ]] && { kill "$page_pid" 2>/dev/null || true; wait "$page_pid" 2>/dev/null || true; }
    rm -f "$scratch/status" "$scratch/truth.png"
    "$page" --window "$geometry" --truth "$scratch/truth.png" --status "$scratch/status" \
        --sections "$sections" >"$scratch/page.log" 2>&1 &
    page_pid=$!
    pids+=("$page_pid")
    placed() { swaymsg -t get_tree | jq -e --argjson x "$x" --argjson y "$y" --argjson w "$w" \
        --argjson h "$h" '.. | objects | select(.name? == "Tavik test page")
        | select(.rect.x == $x and .rect.y == $y and .rect.width == $w and .rect.height == $h)' \
        >/dev/null; }
    wait_for 10 placed || fail "the test page is not at $geometry"
    wait_for 10 test -s "$scratch/truth.png" || fail "the test page wrote no truth"
    sleep 0.3
}

# `tavik scrolling`, then a drag from X1,Y1 to X2,Y2.
start_scrolling() {
    printf 'before the capture' | wl-copy
    "$tavik" scrolling || fail "tavik scrolling exited with $?"
    wait_for 5 overlay_up || fail "tavik scrolling opened no editor"
    "$input" drag "$@"
    wait_for 5 overlay_gone || fail "the editor stayed up after the drag"
}

# The copy against the page's own rendering, cut to the area's width.
copy_and_compare() {
    local name=$1 width=$2
    atspi press "Copy image" 10 >/dev/null || fail "$name: no Copy image button to press"
    clipboard_has_png() { wl-paste -l 2>/dev/null | grep -qx image/png; }
    wait_for 15 clipboard_has_png || fail "$name: no PNG on the clipboard"
    wl-paste -t image/png >"$scratch/$name.png"
    convert "$scratch/truth.png" -crop "${width}x100000+0+0" +repage "$scratch/truth-$name.png"
    same_image "$scratch/$name.png" "$scratch/truth-$name.png" "$name"
    echo "ok: $name ($(identify -format '%wx%h' "$scratch/$name.png"), pixel for pixel)"
}
