// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// KDE's shortcut daemon (kglobalaccel) over D-Bus: which keys it really holds
// for an action, and setting them. KDE's global shortcuts portal keeps its
// sessions' shortcuts there, as component `component` (the portal session's
// token for a program outside a sandbox), but reports the keys a program
// asked for even when another component holds them and the action got none.
//
// Keys are Qt key combinations (key | modifiers); only the first chord of a
// multi-chord sequence counts, since portal shortcuts are single chords.
class KGlobalAccelKeys final {
public:
    KGlobalAccelKeys(QDBusConnection bus, QString component, std::chrono::milliseconds timeLimit);

    // Whether the daemon runs and knows the component.
    bool knowsComponent() const;
    // The keys held for `action`, or none when the daemon could not say.
    std::optional<QList<int>> keys(const QString& action, const QString& description) const;
    // Asks for exactly `keys`; the daemon leaves out any key another action
    // holds, so read back to learn what was taken.
    bool setKeys(const QString& action, const QString& description, const QList<int>& keys) const;

private:
    QStringList actionId(const QString& action, const QString& description) const;

    QDBusConnection m_bus;
    QString m_component;
    std::chrono::milliseconds m_timeLimit;
};
