// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandHotKeys.h"

#include <QtGlobal>

// No key is taken and the arguments are ignored: each call returns notOnWayland, while m_told
// keeps the warning to the first call on this object.
int WaylandHotKeys::registerHotKey(quint32, quint32, quint32) {
    if (!m_told) {
        m_told = true;
        qWarning("Tavik: global hot keys are not available in a Wayland session yet; bind "
                 "\"tavik area\", \"tavik fullscreen\" or \"tavik scrolling\" to keys in the "
                 "desktop's keyboard settings (status %d)",
                 notOnWayland);
    }
    return notOnWayland;
}
