// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/Shortcut.h"

#include <QString>

#include <optional>

// The XKB keysym name of a shortcut's key as a US layout places it ("a", "2",
// "F5", "bracketleft"): the name both sway's bindsym and GNOME's accelerators
// read. None for a key without one.
std::optional<QString> keysymName(quint32 virtualKeyCode);
