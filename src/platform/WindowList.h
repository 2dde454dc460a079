// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include <optional>
#include <vector>

// The windows of other programs as the screen shows them, so that a capture
// can offer one of them whole. Only the windowing system knows where they are
// and which one is above which: Qt sees this program's windows alone.
// Rectangles are device pixels of the whole desktop (the root window on X11),
// as a window looks to the user: with the frame a window manager draws around
// it, and without the shadow a window that draws its own frame puts around
// itself. This program's own windows are never listed. Main thread only.
class WindowList {
public:
    virtual ~WindowList() = default;

    // The windows that show now (mapped, on the current workspace), the
    // topmost first. Empty when none can be read.
    virtual std::vector<QRect> stackedWindows() = 0;
    // The window that has the keyboard, or nothing when no window has it,
    // it is one of this program's own, or it is not shown.
    virtual std::optional<QRect> activeWindow() = 0;
};
