#pragma once

#include <QIcon>

// The tray icon: a map pin, drawn here at every size a panel asks for so it
// stays sharp on any panel height and scale.
QIcon pinIcon();
// One picture of it, `size` pixels square, on a transparent background.
QImage pinImage(int size);
