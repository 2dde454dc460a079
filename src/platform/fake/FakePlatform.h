// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PlatformServices.h"

// The in-memory back-ends, for running the program without a desktop to
// capture: every screen shows a plain grey picture, no key is grabbed and no
// wheel turns. Needs the application object.
PlatformServices fakePlatform();
