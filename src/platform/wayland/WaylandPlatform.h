// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PlatformServices.h"
#include "platform/wayland/WaylandDesktop.h"

class QProcessEnvironment;

// The back-ends of a Wayland session on `desktop`, as the table in
// WaylandPlatform.cpp gives them; `environment` names sway's socket. Needs
// the application object.
PlatformServices waylandPlatform(WaylandDesktop desktop, const QProcessEnvironment& environment);
