#pragma once

#include "shortcuts/HotKeyAction.h"

#include <QString>

// The Wayland desktops whose own key bindings Tavik knows how to use.
enum class WaylandDesktop { gnome, sway, other };

// Which one this session is, from XDG_CURRENT_DESKTOP (a colon-separated
// list such as "ubuntu:GNOME", compared without case) and whether SWAYSOCK
// is set: sway sets it for every program it starts, so it wins.
WaylandDesktop waylandDesktop(const QString& currentDesktop, bool swaySocketSet);

// What the settings say under a shortcut the desktop did not take.
QString hotKeyFailureText(WaylandDesktop desktop, HotKeyAction action);
