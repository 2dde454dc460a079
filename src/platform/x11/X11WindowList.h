// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WindowList.h"

#include <QtGlobal>

struct xcb_connection_t;

// Reads the windows from the window manager's lists on the root window
// (_NET_CLIENT_LIST_STACKING, _NET_ACTIVE_WINDOW), and from the root's
// children where no window manager keeps them. Every question of one reading
// is sent before the first answer is awaited: a reading costs two round trips
// however many windows are open. Works on Qt's connection.
class X11WindowList final : public WindowList {
public:
    X11WindowList();

    std::vector<QRect> stackedWindows() override;
    std::optional<QRect> activeWindow() override;

private:
    struct Listed {
        quint32 id = 0;
        std::optional<QRect> rect;
    };

    void internAtoms();
    std::vector<quint32> rootWindowProperty(quint32 property, quint32 type, quint32 longest);
    std::vector<quint32> rootChildren();
    // What each of `ids` looks like to the user, or nothing for a window that
    // is not shown, is this program's own or is gone.
    std::vector<Listed> read(const std::vector<quint32>& ids, bool managed);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    bool m_atomsInterned = false;
    quint32 m_clientListStacking = 0;
    quint32 m_supportingCheck = 0;
    quint32 m_activeWindow = 0;
    quint32 m_frameExtents = 0;
    quint32 m_gtkFrameExtents = 0;
    quint32 m_pid = 0;
};
