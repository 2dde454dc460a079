// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Whether an X server answers at `display` (a DISPLAY value) and lets this
// user in. Qt aborts the process when it cannot open its display, so this is
// asked before the application object is made.
bool canOpenXDisplay(const QString& display);
