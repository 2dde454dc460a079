// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wayland/ActiveOutputDesktop.h"

#include <QDBusConnection>

// KWin's active output, by the name KWin gives it over D-Bus. By default it
// follows the pointer (KDE's "active screen follows mouse"); otherwise it is
// the output of the active window, where KWin opens new ones. The name is
// the wl_output's, which is the QScreen's name on Wayland.
class KWinActiveOutput final : public ActiveOutput {
public:
    explicit KWinActiveOutput(QDBusConnection bus);

    std::optional<QRect> rect(const QList<QScreen*>& screens) override;

private:
    QDBusConnection m_bus;
};
