// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LoginItem.h"

// Start at login as the freedesktop.org autostart rules have it: a desktop
// entry named after the application id in the user's autostart folder, which every
// XDG-compliant session starts at login. Plain files, whatever the display
// server.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // `executable` is what the entry starts; `autostartFolder` defaults to
    // $XDG_CONFIG_HOME/autostart (~/.config/autostart without it).
    explicit XdgAutostartLoginItem(QString executable, QString autostartFolder = {});

    bool isEnabled() const override;
    std::optional<QString> enable() override;
    std::optional<QString> disable() override;

    QString entryPath() const;
    // The whole entry as written by enable().
    QString entryText() const;

private:
    QString earlierEntryPath() const;
    static std::optional<QString> removeEntry(const QString& path);

    QString m_executable;
    QString m_folder;
};
