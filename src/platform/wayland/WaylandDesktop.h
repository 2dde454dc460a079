// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/HotKeyAction.h"

#include <QString>

class QProcessEnvironment;

// The Wayland desktops whose own services Tavik knows how to use.
enum class WaylandDesktop { gnome, sway, kde, other };

// Which one this session is, from XDG_CURRENT_DESKTOP (a colon-separated
// list such as "ubuntu:GNOME", compared without case) and whether SWAYSOCK
// is set: sway sets it for every program it starts, and only through it are
// sway's key bindings reached, so sway is the socket alone. Read once at
// start; the back-ends are handed the answer.
WaylandDesktop waylandDesktop(const QString& currentDesktop, bool swaySocketSet);
WaylandDesktop waylandDesktop(const QProcessEnvironment& environment);

// What the settings say under a shortcut the desktop did not take.
QString hotKeyFailureText(WaylandDesktop desktop, HotKeyAction action);

// What the user is told at start about what does not work in this session,
// and the line the tray menu keeps while something the user can act on is
// missing (empty otherwise: a scrolling capture itself says to scroll by
// hand, so that alone needs no standing line).
struct WaylandNotice {
    QString text;
    QString menuLine;
};
// What this session offers Tavik, as the back-end found it at start.
struct WaylandAbilities {
    // The desktop takes Tavik's hot keys itself: sway's bindings, or a
    // global shortcuts portal.
    bool hotKeys = false;
    // The scroll injector can post wheel clicks (a wlroots compositor).
    bool autoScroll = false;
    bool gnomeShortcutsAdded = false;
};
// Empty text when nothing is missing.
WaylandNotice waylandNotice(WaylandDesktop desktop, WaylandAbilities abilities);
