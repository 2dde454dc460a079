#pragma once

#include <QPoint>

class QWindow;

// Puts a shown top-level window at a place of the desktop where the toolkit
// cannot: a Wayland compositor places windows itself, and only some let a
// program ask for a place. Where Qt's own move() works (X11) there is none.
class WindowPlacer {
public:
    virtual ~WindowPlacer() = default;
    // `topLeft` in Qt's global points. The window keeps the place once it is
    // there; a window not yet on screen is placed once it is.
    virtual void place(QWindow& window, QPoint topLeft) = 0;
};
