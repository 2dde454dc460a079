// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/ShortcutSettings.h"

#include "shortcuts/HotKeyCenter.h"

#include <QPointer>
#include <QSettings>
#include <QVariantMap>

#include <limits>

namespace {

// An integer of the unsigned 32-bit range, or none. Text, floating-point and
// booleans are not integers here, whatever they might convert to.
std::optional<quint32> storedUInt32(const QVariant& value) {
    // Decides by the stored type before converting, because QVariant would also turn the text "19"
    // or the value true into a number.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar: {
        const qlonglong v = value.toLongLong();
        // Checked in the wide type: 4294967296 gives none here, whereas narrowing it first would
        // wrap it to 0, a valid key code.
        if (v < 0 || v > qlonglong(std::numeric_limits<quint32>::max()))
            return std::nullopt;
        return quint32(v);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong v = value.toULongLong();
        if (v > std::numeric_limits<quint32>::max())
            return std::nullopt;
        return quint32(v);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// Fills every slot from the settings or, where nothing usable is stored, from the default. No hot
// key is registered yet; that takes a call to registerAll.
ShortcutSettings::ShortcutSettings(QSettings& settings, HotKeyCenter& center, QObject* parent)
    : QObject(parent), m_settings(settings), m_center(center) {
    for (HotKeyAction action : allHotKeyActions)
        m_shortcuts[indexOf(action)] = loadStored(action).value_or(defaultShortcut(action));
}

// Statics are destroyed in reverse order of construction. The settings come first and the shared
// HotKeyCenter is complete before the store is, so both outlive it.
ShortcutSettings& ShortcutSettings::shared() {
    static QSettings settings(QStringLiteral("Tavik"), QStringLiteral("Tavik"));
    static ShortcutSettings store(settings, HotKeyCenter::shared());
    return store;
}

QString ShortcutSettings::settingsKey(HotKeyAction action) {
    return QStringLiteral("hotkey.") + rawValue(action);
}

QList<HotKeyAction> ShortcutSettings::failed() const {
    QList<HotKeyAction> result;
    for (HotKeyAction action : allHotKeyActions) {
        if (hasFailed(action))
            result << action;
    }
    return result;
}

void ShortcutSettings::clearMessage() {
    setMessage({});
}

// Stores the text before the signal goes out, so a slot that reads the message sees the new one;
// setting the same text again stays silent.
void ShortcutSettings::setMessage(const QString& message) {
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}

// Changes the value in memory only. Registering it and saving it are separate steps, which lets
// setShortcut try a combination and take it back.
void ShortcutSettings::setShortcutValue(HotKeyAction action, const Shortcut& shortcut) {
    Shortcut& current = m_shortcuts[indexOf(action)];
    if (current == shortcut)
        return;
    current = shortcut;
    Q_EMIT shortcutsChanged();
}

// Both numbers must be present and in range. One bad half discards the whole entry, so a stored
// key is never paired with modifiers from elsewhere; the constructor then uses the default.
std::optional<Shortcut> ShortcutSettings::loadStored(HotKeyAction action) const {
    const QVariant entry = m_settings.value(settingsKey(action));
    if (entry.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = entry.toMap();
    const std::optional<quint32> keyCode = storedUInt32(map.value(QStringLiteral("keyCode")));
    const std::optional<quint32> modifiers = storedUInt32(map.value(QStringLiteral("modifiers")));
    if (!keyCode || !modifiers)
        return std::nullopt;
    return Shortcut{*keyCode, *modifiers};
}

// Written as qlonglong, which holds every quint32 value and is one of the types storedUInt32
// accepts on the way back.
void ShortcutSettings::saveStored(const Shortcut& shortcut, HotKeyAction action) {
    m_settings.setValue(settingsKey(action),
                        QVariantMap{{QStringLiteral("keyCode"), qlonglong(shortcut.keyCode)},
                                    {QStringLiteral("modifiers"), qlonglong(shortcut.modifiers)}});
}

// Registers the value currently held for the action, so a new shortcut has to be set before this
// is called. HotKeyCenter drops the action's previous combination first, whether or not the new
// one is accepted.
bool ShortcutSettings::registerHotKey(HotKeyAction action) {
    // The handler names the action, not the shortcut, so a later change of
    // shortcut needs no new handler to start the same capture.
    QPointer<ShortcutSettings> self(this);
    // HotKeyCenter keeps handlers even after a hot key is unregistered, so the handler may outlast
    // this object; the QPointer is null by then and the press does nothing.
    const bool ok = m_center.registerHotKey(hotKeyID(action), shortcut(action), [self, action] {
        if (self)
            Q_EMIT self->hotKeyPressed(action);
    });
    m_failed[indexOf(action)] = !ok;
    Q_EMIT failedChanged();
    return ok;
}

// A refused hot key does not stop the rest; failed() tells afterwards which ones were refused.
void ShortcutSettings::registerAll() {
    for (HotKeyAction action : allHotKeyActions)
        registerHotKey(action);
}

// The shortcuts and their stored entries stay, so registerAll can bring the hot keys back.
void ShortcutSettings::unregisterAll() {
    for (HotKeyAction action : allHotKeyActions)
        m_center.unregisterHotKey(hotKeyID(action));
}

bool ShortcutSettings::setShortcut(const Shortcut& newShortcut, HotKeyAction action) {
    setMessage({});
    // Runs before anything is changed, so a duplicate leaves the old shortcut registered and
    // stored. The action itself is skipped, which allows setting its present shortcut again.
    for (HotKeyAction other : allHotKeyActions) {
        if (other == action || shortcut(other) != newShortcut)
            continue;
        setMessage(newShortcut.displayString() + QStringLiteral(" is already used for \u201C") +
                   title(other) + QStringLiteral("\u201D."));
        return false;
    }
    const Shortcut old = shortcut(action);
    setShortcutValue(action, newShortcut);
    // The registration stands first so that it is attempted in either case. With
    // m_desktopBindsKeys set, a refusal still counts as success and the shortcut is saved, though
    // the action stays marked as failed.
    if (registerHotKey(action) || m_desktopBindsKeys) {
        saveStored(newShortcut, action);
        return true;
    }
    setMessage(newShortcut.displayString() +
               QStringLiteral(" is taken by the system or another app. Try another one."));
    // The refused attempt has already removed the old combination from the system, so restoring
    // the value is not enough and it must be registered again. That also sets the failed mark
    // anew, for the old shortcut. Nothing was saved, so the settings need no undoing.
    setShortcutValue(action, old);
    registerHotKey(action);
    return false;
}

// Removes the stored entry instead of writing the default into it, so the next start takes
// whatever defaultShortcut gives then. The default stays in place even if the system refuses it;
// the result only reports that refusal.
bool ShortcutSettings::reset(HotKeyAction action) {
    setMessage({});
    m_settings.remove(settingsKey(action));
    setShortcutValue(action, defaultShortcut(action));
    return registerHotKey(action);
}
