#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Text recognition figures: Tavik's pipeline and the `tesseract` command on
# the same rendered screens, side by side in one run (error rates, times, the
# engine's loading and a 1920x1080 area), then the pipeline at several line
# heights. Build first (cmake --build build/default).
#   bench/text_recognition.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/default}
probe="$build/bench/text_recognition_figures"
[ -x "$probe" ] || { echo "build $probe first" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
"$probe"
echo
echo "The pipeline at other line heights (pixels from the top of the tallest letter to the lowest):"
"$probe" --heights 24,32,40,48,56,64
