#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Each manual page renders as `man` shows it, with every groff warning on,
# and says nothing: a warning is a mistake in the page.
# Usage: man_pages.sh PAGE...
set -euo pipefail
command -v man >/dev/null || { echo "SKIP: man missing"; exit 77; }
status=0
for page in "$@"; do
    warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l --warnings "$page" 2>&1 >/dev/null)
    if [[ -n $warnings ]]; then
        echo "FAIL: $page:"
        echo "$warnings"
        status=1
    elif ! MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^NAME'; then
        echo "FAIL: $page shows no NAME section"
        status=1
    else
        echo "ok: $page"
    fi
done
exit $status
