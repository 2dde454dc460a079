// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PassingWindows.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>

class QWidget;
class WindowPlacer;

// Keeps a scrolling capture's status panel out of its frames where the
// screenshots show this program's windows (Wayland's portal); the red frame
// lies outside the area anyway. A window the desktop has put where it was
// asked, outside the area, stays as it is; any other (one not placed yet, one
// that has to sit over the area, one on a desktop that places windows itself)
// draws nothing for the moment of each shot. None is ever hidden: a window
// shown again is placed anew by the desktop, and KWin and Mutter would hand it
// the keyboard.
class PanelsOutOfFrames final : public QObject, public PassingWindows {
    Q_OBJECT
public:
    // `area`: the captured area in global points.
    explicit PanelsOutOfFrames(QRect area, QObject* parent = nullptr);
    ~PanelsOutOfFrames() override;

    // Puts the shown `window` with its top-left at `topLeft` (global points)
    // through `placer`, where the desktop places windows itself; none where
    // Qt's move() has put it there, or where nothing can.
    void place(QWidget& window, QPoint topLeft, WindowPlacer* placer);

    // Whether `window` draws nothing for the moment of a shot.
    bool stepsAside(const QWidget& window) const;
    // Whether `window` draws nothing now.
    bool isAside(const QWidget& window) const;

    bool hideForShot() override;
    void showAfterShot() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Panel {
        QPointer<QWidget> window;
        // Whether what it draws at the place asked for leaves the area free,
        // and whether the desktop has put it there.
        bool offArea = false;
        bool placed = false;
    };

    struct Aside {
        QPointer<QWidget> window;
        // Its mask, given back when it is drawn again.
        QRegion mask;
    };

    Panel* find(const QWidget& window);
    const Panel* find(const QWidget& window) const;
    void setPaintsTaken(QWidget& window, bool taken);

    QRect m_area;
    QList<Panel> m_panels;
    QList<Aside> m_aside;
};
