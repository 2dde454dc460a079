// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>

#include <functional>

class QWindow;

// Puts a shown top-level window at a place of the desktop where the toolkit
// cannot: a Wayland compositor places windows itself, and only some let a
// program ask for a place. Where Qt's own move() works (X11) there is none.
class WindowPlacer {
public:
    // Told once the desktop has put the window where it was asked, on the
    // main thread; never when it could not.
    using Placed = std::function<void()>;

    virtual ~WindowPlacer() = default;
    // `topLeft` in Qt's global points. The window keeps the place once it is
    // there; a window not yet on screen is placed once it is. The keyboard
    // stays with the window that has it.
    virtual void place(QWindow& window, QPoint topLeft, Placed placed = {}) = 0;
};
