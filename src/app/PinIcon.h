// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The tray icon: a map pin, drawn here at every size a panel asks for so it
// stays sharp on any panel height and scale.
QIcon pinIcon();
// One picture of it, `size` pixels square, on a transparent background.
QImage pinImage(int size);
// The tray's icon: the installed symbolic icon where the icon theme has it
// (panels recolour symbolic icons to suit themselves, light or dark), else
// the drawn pin.
QIcon themedTrayIcon();
// The windows' icon: the installed application icon, else the drawn pin.
QIcon applicationIcon();
