// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/HotKeyAction.h"
#include "shortcuts/Shortcut.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>

class HotKeyCenter;
class QSettings;

// The one source of truth for which shortcut starts which capture: loads them
// from the settings, registers them as hot keys, validates and stores new
// ones. Views read it and redraw on its change signals.
class ShortcutSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
public:
    // Reads the three shortcuts; registers nothing and writes nothing.
    ShortcutSettings(QSettings& settings, HotKeyCenter& center, QObject* parent = nullptr);

    static ShortcutSettings& shared();

    Shortcut shortcut(HotKeyAction action) const { return m_shortcuts[indexOf(action)]; }
    bool hasFailed(HotKeyAction action) const { return m_failed[indexOf(action)]; }
    QList<HotKeyAction> failed() const;
    // Empty when there is nothing to tell.
    QString message() const { return m_message; }
    void clearMessage();

    // Accepts, registers and stores `shortcut` for `action`; false with
    // message() saying why when it conflicts with another action or the
    // system refuses it (the previous shortcut is then restored).
    bool setShortcut(const Shortcut& shortcut, HotKeyAction action);
    // Where the desktop runs the keys from its own shortcuts (GNOME on
    // Wayland), it refuses every registration, and the shortcut is still
    // the user's choice for those: setShortcut then keeps it either way.
    void setDesktopBindsKeys(bool binds) { m_desktopBindsKeys = binds; }
    // Back to the factory shortcut; returns the registration result.
    bool reset(HotKeyAction action);
    bool registerHotKey(HotKeyAction action);
    void registerAll();
    // Releases the three hot keys (while a recorder listens) without
    // changing which of them failed.
    void unregisterAll();

    static QString settingsKey(HotKeyAction action);

Q_SIGNALS:
    void shortcutsChanged();
    void failedChanged();
    void messageChanged();
    // The hot key of `action` was pressed; start-up connects this to the
    // capture controller.
    void hotKeyPressed(HotKeyAction action);

private:
    std::optional<Shortcut> loadStored(HotKeyAction action) const;
    void saveStored(const Shortcut& shortcut, HotKeyAction action);
    void setMessage(const QString& message);
    void setShortcutValue(HotKeyAction action, const Shortcut& shortcut);

    QSettings& m_settings;
    HotKeyCenter& m_center;
    std::array<Shortcut, hotKeyActionCount> m_shortcuts{};
    std::array<bool, hotKeyActionCount> m_failed{};
    QString m_message;
    bool m_desktopBindsKeys = false;
};
