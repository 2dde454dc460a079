// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>

// A Wayland session: captures go through the desktop's screenshot portal,
// and what else works depends on the desktop (wayland/WaylandDesktop.h says
// what the user is told). Header only: the `tavik` command asks it too, and
// links no platform library.
inline bool isWaylandSession(const QProcessEnvironment& environment) {
    return environment.value(QStringLiteral("XDG_SESSION_TYPE"))
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
           !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}
