// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QTemporaryDir>

// A script KWin runs, loaded over D-Bus for as long as this lives. KWin
// loads scripts only from files: this one is written into a folder only this
// user can enter, since KWin runs whatever it says, and removed with it.
class KWinScript final {
public:
    // Loads `text` as the plugin `name`, which no loaded script may have, and
    // runs it. KWin has run it when this returns.
    KWinScript(QDBusConnection bus, QString name, const QString& text);
    ~KWinScript();
    KWinScript(const KWinScript&) = delete;
    KWinScript& operator=(const KWinScript&) = delete;

    // False when KWin is not there or refused the script.
    bool isRunning() const { return m_running; }

private:
    bool load(const QString& text);

    QDBusConnection m_bus;
    QString m_name;
    QTemporaryDir m_folder;
    bool m_running = false;
};
