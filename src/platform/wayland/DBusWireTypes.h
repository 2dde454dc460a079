// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// Structures that portal and KDE D-Bus calls carry, with their marshalling.

// One entry of the global shortcuts portal's shortcut lists, a(sa{sv}): the
// shortcut's id and its properties ("description", "preferred_trigger",
// "trigger_description").
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// A QKeySequence as kglobalaccel sends it, (ai): its chords, each a Qt key
// combination, unused chords 0.
struct WireKeySequence {
    QList<int> chords;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const WireKeySequence& sequence) {
    argument.beginStructure();
    argument << sequence.chords;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, WireKeySequence& sequence) {
    argument.beginStructure();
    argument >> sequence.chords;
    argument.endStructure();
    return argument;
}

Q_DECLARE_METATYPE(PortalShortcutEntry)
Q_DECLARE_METATYPE(WireKeySequence)
