// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a capture request asks for: an area dragged out in the editor, the
// whole screen under the pointer selected at once, an area that a
// scrolling capture takes on once it is dragged out, or the window that has
// the keyboard selected at once.
enum class CaptureKind { area, fullScreen, scrolling, window };
