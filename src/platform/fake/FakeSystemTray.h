// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SystemTray.h"

// A tray that is there, with its icon where `icon` says, until a test takes
// it away.
class FakeSystemTray final : public SystemTray {
public:
    bool isAvailable() const override { return m_available; }
    std::optional<QRect> iconGeometry() const override { return m_available ? icon : std::nullopt; }

    void setAvailable(bool available) {
        if (available == m_available)
            return;
        m_available = available;
        Q_EMIT availabilityChanged(available);
    }

    std::optional<QRect> icon;

private:
    bool m_available = true;
};
