#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside headless sway or KWin: the scrolling capture's keys work while the
# page being captured keeps the keyboard. A letter typed during the capture
# reaches the page; Ctrl+C copies the image, Escape ends the capture with
# nothing, Return uploads it and copies the link; once the capture has
# ended, Return reaches the page again.
#   scroll_keys.sh TAVIK SCROLL_PAGE UPLOAD_SERVER INPUT (sway)
#   scroll_keys.sh TAVIK SCROLL_PAGE UPLOAD_SERVER CLIPBOARD_READER (KDE Plasma)
set -euo pipefail
tavik=$1 page=$2 server=$3
source "$(dirname "$0")/wayland_lib.sh"
# shellcheck source=scroll_lib.sh
source "$(dirname "$0")/scroll_lib.sh"
use_desktop "$4"

page_got() { grep -qx "$1" "$scratch/keys" 2>/dev/null; }
panel_up() { atspi shown '^Copy image$' 10 >/dev/null; }

start_upload_server "$server"
start_tavik

# 1. Ctrl+C, once auto-scroll is done; a letter meanwhile goes to the page.
start_page 4
start_scrolling 660 100 1260 800
panel_up || fail "no panel"
# The keyboard comes back to the page a moment after the editor has gone.
typed() { press_key a && wait_for 1 page_got A; }
wait_for 5 typed || fail "the page did not get the A typed during the capture"
echo "ok: the page kept the keyboard during the capture"
wait_for 60 at_end || fail "auto-scroll never reached the end of the page"
atspi shown '^Done' 10 >/dev/null || fail "the panel never said the capture was done"
press_key ctrl+c
compare_copy ctrl-c 600

# 2. Escape: the panel goes, and nothing else comes.
start_page 4
start_scrolling 660 100 1260 800
panel_up || fail "no panel"
press_key escape
wait_for 5 no_tavik_window || fail "Escape left Tavik's windows up: $(tavik_windows)"
page_got Esc && fail "the page got the Escape the capture took"
echo "ok: Escape cancelled the capture"

# 3. Return, once a frame is in (auto-scroll steps after the first): the
#    link of the upload on the clipboard.
start_page 4
start_scrolling 660 100 1260 800
panel_up || fail "no panel"
wait_for 20 scrolled || fail "auto-scroll did not start"
press_key return
link_copied() { paste_text | grep -q "^https://127.0.0.1:$port/i/.*\.png$"; }
wait_for 30 link_copied || fail "no link on the clipboard after Return: '$(paste_text)'"
page_got Return && fail "the page got the Return the capture took"
echo "ok: Return uploaded the capture and copied its link"

# 4. The keys are the page's again.
wait_for 15 no_tavik_window || fail "Tavik's windows stayed up: $(tavik_windows)"
press_key return
wait_for 5 page_got Return || fail "Return did not reach the page after the capture"
echo "ok: Return reaches the page once the capture has ended"

"$tavik" quit
wait "$tavik_pid" || fail "tavik quit with status $?"
