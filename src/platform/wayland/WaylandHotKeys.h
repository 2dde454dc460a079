// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HotKeys.h"

// Hot keys in a Wayland session that offers Tavik neither sway's key bindings
// (SwayHotKeys) nor the global shortcuts portal (PortalHotKeys): not taken,
// since a Wayland client cannot grab keys for the whole session. Every
// registration fails, so the settings show each shortcut as not working, and
// the user can bind `tavik area` and the other commands in the desktop's
// keyboard settings instead (on GNOME the settings offer to add them).
class WaylandHotKeys final : public HotKeys {
    Q_OBJECT
public:
    using HotKeys::HotKeys;

    // The status of every registration; the log line of a failed hot key
    // carries it.
    static constexpr int notOnWayland = -100;

    int registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) override;
    void unregisterHotKey(quint32) override {}

private:
    bool m_told = false;
};
