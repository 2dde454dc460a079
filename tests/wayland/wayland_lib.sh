# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts that run inside a headless Wayland session (sway's,
# KWin's or Mutter's, started by sway_session.sh, kwin_session.sh or
# mutter_session.sh): sourced after `tavik` and `input` are set to the paths of
# tavik and tavik-test-wl-input. The session's folder is $TAVIK_SWAY_BASE.

base=${TAVIK_SWAY_BASE:?run this through sway_session.sh}
scratch=$base/scratch
mkdir -p "$scratch"
export QT_QPA_PLATFORM=wayland XDG_CONFIG_HOME=$scratch/config
# A user who has been through the first start: no welcome window and no
# offer to move the program.
mkdir -p "$XDG_CONFIG_HOME/Tavik"
printf '[General]\nonboarding.shown=true\nmoveToApplications.declined=true\n' \
    >"$XDG_CONFIG_HOME/Tavik/Tavik.conf"

pids=()
sway_exit() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap sway_exit EXIT

fail() {
    echo "FAIL: $*"
    if [[ -s $scratch/tavik.log ]]; then echo "--- tavik log"; cat "$scratch/tavik.log"; fi
    exit 1
}

# shellcheck source=../support/wait_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_lib.sh"

# Tavik's windows as sway's tree has them: "x y w h title", one a line.
tavik_windows() {
    swaymsg -t get_tree | jq -r '.. | objects | select(.app_id? == "app.tavik.Tavik")
        | "\(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height) \(.name)"'
}
# The overlay: a window of Tavik's as large as the output.
overlay_up() { tavik_windows | grep -q '^0 0 1920 1080 '; }
overlay_gone() { ! overlay_up; }
# Nothing of Tavik's up, the last toast gone too.
no_tavik_window() { [[ -z $(tavik_windows) ]]; }

# As at login (--background) unless given arguments: the test sessions have
# no tray, and a plain start would open the settings window there.
start_tavik() {
    (($#)) || set -- --background
    "$tavik" "$@" >"$scratch/tavik.log" 2>&1 &
    tavik_pid=$!
    pids+=("$tavik_pid")
}

# A local upload service (the program $1) over TLS with a certificate of the
# test's own, set as Tavik's; its port in `port`, its log $scratch/server.log.
start_upload_server() {
    local server=$1
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
        -addext subjectAltName=IP:127.0.0.1 -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
        2>/dev/null
    port=$((20000 + RANDOM % 20000))
    "$server" --listen "127.0.0.1:$port" --cert "$scratch/cert.pem" --key "$scratch/key.pem" \
        --data "$scratch/uploads" >"$scratch/server.log" 2>&1 &
    pids+=($!)
    printf 'upload.baseURL=https://127.0.0.1:%s/\nupload.caCertificates=%s\n' "$port" \
        "$scratch/cert.pem" >>"$XDG_CONFIG_HOME/Tavik/Tavik.conf"
}

# Presses the area hot key until the overlay comes (or the command given
# succeeds): the binding is made a moment after the program starts.
press_area_hot_key() {
    local up=("$@")
    ((${#up[@]})) || up=(overlay_up)
    # A second press while a slow capture is on its way would start another,
    # taken after the test has moved the pointer: a press gets 3 s.
    for _ in $(seq 10); do
        "$input" key ctrl+shift+2
        wait_for 3 "${up[@]}" && return 0
    done
    fail "ctrl+shift+2 did not answer"
}

# A background with detail everywhere, so an area a pixel off shows.
show_fractal_background() {
    convert -size 1920x1080 plasma:fractal -depth 8 "$scratch/desk.png"
    swaymsg output HEADLESS-1 bg "$scratch/desk.png" stretch >/dev/null
    # swaybg draws a moment later: wait until the screen is no longer plain.
    background_drawn() {
        grim -g '0,0 64x64' - | convert - -format '%[fx:standard_deviation > 0.01]' info: |
            grep -qx 1
    }
    wait_for 10 background_drawn || fail "the background was never drawn"
}

# Fails unless PNG $1 equals PNG $2 pixel for pixel, at the same size.
same_image() {
    local got
    got=$(convert "$1" -format '%wx%h ' -write info:- "$2" -metric AE -compare \
        -format '%[distortion]' info: 2>&1) || true
    [[ $got == "$(identify -format '%wx%h' "$2") 0" ]] || {
        local kept=/tmp/tavik-wayland-${3// /-}
        cp "$1" "$kept-got.png" && cp "$2" "$kept-expected.png"
        fail "$3: got ${got% *} with ${got#* } pixels off, expected $(identify -format '%wx%h' "$2") (both kept in $kept-*.png)"
    }
}
