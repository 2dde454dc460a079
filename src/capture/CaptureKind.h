// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a capture request asks for: an area dragged out in the editor, the
// whole screen under the pointer selected at once, or an area that a
// scrolling capture takes on once it is dragged out.
enum class CaptureKind { area, fullScreen, scrolling };
