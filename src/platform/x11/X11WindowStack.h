// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/x11/OwnWindowCover.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <vector>

struct xcb_connection_t;

// One of this program's top-level windows.
struct OwnWindow {
    quint32 id = 0;
    // What it draws, in its own pixels, where Qt cuts it to a shape; empty
    // for all of it (and its frame, if it has one).
    QRegion mask;
};

// The top-level windows of an X screen as a capture needs them to leave this
// program's own windows out: while redirected, every top-level window keeps
// its contents in a pixmap of its own, obscured parts included, so what an
// own window covers can be read from the windows below it. Works on the
// connection it is given, which must outlive it.
class X11WindowStack final {
public:
    X11WindowStack(xcb_connection_t* connection, quint32 root, int screenNumber);
    ~X11WindowStack();

    // Automatic redirection of the root's children, for as long as a capture
    // series runs. Both do nothing when there is nothing to do.
    void redirect();
    void unredirect();

    // Whether the windows' own contents can be read now: redirected by this
    // connection or by a compositing manager.
    bool windowsKeepTheirContents();

    // Replaces in `image` (the root pixels `area`) what the windows `own`
    // show with what lies under them.
    void leaveOut(const QRect& area, QImage& image, const std::vector<OwnWindow>& own);

private:
    struct TopLevel {
        quint32 id = 0;
        quint8 depth = 0;
        // Inside the border, where the window's own coordinates start.
        QPoint origin;
    };

    bool checkComposite() const;
    quint32 atom(const char* name) const;
    bool compositingManagerRuns();
    std::vector<TopLevel> stackedTopLevels(std::vector<StackedWindow>& stacked);
    quint32 topLevelOf(quint32 window);
    bool readInto(quint32 drawable, QPoint origin, const QRegion& region, const QRect& area,
                  QImage& image);
    quint32 rootBackground();

    xcb_connection_t* m_connection;
    quint32 m_root;
    int m_screenNumber;
    bool m_hasComposite = false;
    bool m_redirected = false;
    quint32 m_managerSelection = 0;
    quint32 m_rootPixmapAtom = 0;
};
