// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PlatformServices.h"

// Whether the X display both gives pictures and takes key grabs.
bool x11PlatformAvailable();

// The X11 back-ends: Qt's own screens, pointer and clipboard serve the rest.
// Needs the application object on an X display.
PlatformServices x11Platform();
