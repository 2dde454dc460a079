// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/kde/KGlobalAccelKeys.h"

#include "platform/wayland/DBusWireTypes.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace {

// Asks the daemon with blocking calls, each held to the time limit, and boils its answers down to
// plain key numbers. An action is named to it by the four-part id that actionId builds, so reading
// and setting must pass the same action and description. The wire types are registered in the
// constructor, before a call can carry or read a list of key sequences.
const QString service = QStringLiteral("org.kde.kglobalaccel");
const QString path = QStringLiteral("/kglobalaccel");
const QString interface = QStringLiteral("org.kde.KGlobalAccel");

} // namespace

KGlobalAccelKeys::KGlobalAccelKeys(QDBusConnection bus, QString component,
                                   std::chrono::milliseconds timeLimit)
    : m_bus(std::move(bus)), m_component(std::move(component)), m_timeLimit(timeLimit) {
    qDBusRegisterMetaType<WireKeySequence>();
    qDBusRegisterMetaType<QList<WireKeySequence>>();
}

QStringList KGlobalAccelKeys::actionId(const QString& action, const QString& description) const {
    // Unique and friendly names of the component, then of the action: the
    // daemon refuses an id with fewer than four parts.
    return {m_component, action, m_component, description};
}

// Only the kind of reply counts: an error, a timeout or an absent daemon all give false.
bool KGlobalAccelKeys::knowsComponent() const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("getComponent"));
    call << m_component;
    return m_bus.call(call, QDBus::Block, int(m_timeLimit.count())).type() ==
           QDBusMessage::ReplyMessage;
}

// No value means that the call failed or its answer had another form; an empty list means that the
// daemon answered and the action holds no key.
std::optional<QList<int>> KGlobalAccelKeys::keys(const QString& action,
                                                 const QString& description) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("shortcutKeys"));
    call << actionId(action, description);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(m_timeLimit.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().first().canConvert<QDBusArgument>())
        return std::nullopt;
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    // Checked before the cast, which would otherwise read a differently shaped answer as if it
    // were a list of sequences.
    if (argument.currentSignature() != QLatin1String("a(ai)"))
        return std::nullopt;
    QList<int> result;
    for (const WireKeySequence& sequence : qdbus_cast<QList<WireKeySequence>>(argument)) {
        // A first chord of 0 is an empty place: sequences {65, 0, 0, 0} and {0, 0, 0, 0} give just
        // 65.
        if (!sequence.chords.isEmpty() && sequence.chords.first() != 0)
            result << sequence.chords.first();
    }
    return result;
}

bool KGlobalAccelKeys::setKeys(const QString& action, const QString& description,
                               const QList<int>& keys) const {
    QList<WireKeySequence> sequences;
    // The key is the first of four chords and zeros fill the rest. With no keys the list goes out
    // empty, which frees those the action held.
    for (int key : keys)
        sequences << WireKeySequence{{key, 0, 0, 0}};
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                       QStringLiteral("setForeignShortcutKeys"));
    call << actionId(action, description) << QVariant::fromValue(sequences);
    return m_bus.call(call, QDBus::Block, int(m_timeLimit.count())).type() ==
           QDBusMessage::ReplyMessage;
}
