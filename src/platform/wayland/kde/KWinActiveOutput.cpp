// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/kde/KWinActiveOutput.h"

#include "platform/wayland/kde/KWinNames.h"

#include <QDBusMessage>
#include <QScreen>

// Waits for KWin's answer up to its time limit, then looks for the screen of that name and gives
// its geometry in Qt's coordinates. There is no value when the call fails or the list has no such
// screen, so the caller needs a fallback.
KWinActiveOutput::KWinActiveOutput(QDBusConnection bus) : m_bus(std::move(bus)) {}

std::optional<QRect> KWinActiveOutput::rect(const QList<QScreen*>& screens) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kwin::service, kwin::path, kwin::interface, QStringLiteral("activeOutputName"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(kwin::timeLimit.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QString name = reply.arguments().constFirst().toString();
    for (const QScreen* screen : screens) {
        if (screen->name() == name)
            return screen->geometry();
    }
    return std::nullopt;
}
