// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/HotKeyAction.h"
#include "windows/WelcomePlacement.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class ShortcutSettings;

// The arrow's colour: the pin's red.
inline const QColor pinRed = QColor::fromRgbF(1.0f, 0.3f, 0.3f);

// The welcome window's contents: where the program lives, its three
// shortcuts (following the store), the permission row, the login switch and
// the two buttons. It decides nothing about login or captures: the buttons
// only tell whoever holds it.
class WelcomeView final : public QWidget {
    Q_OBJECT
public:
    // `permissionRow` is placed above the login switch and taken over.
    WelcomeView(ShortcutSettings& shortcuts, QWidget* permissionRow, bool launchAtLogin,
                QWidget* parent = nullptr);

    // Words the title and the line under it for where the tray is, and
    // points the arrow into its corner (no arrow without one).
    void setTrayPlace(TrayPlace place);
    TrayPlace trayPlace() const { return m_place; }

    bool launchAtLogin() const;

    QCheckBox* loginSwitch() const { return m_login; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* screenshotButton() const { return m_screenshot; }
    QLabel* title() const { return m_title; }
    QLabel* lookLine() const { return m_look; }
    QWidget* arrow() const { return m_arrow; }
    QLabel* badge(HotKeyAction action) const { return m_badges[indexOf(action)]; }

    static QString rowText(HotKeyAction action);

Q_SIGNALS:
    void closeClicked();
    void screenshotClicked();

private:
    void refreshBadges();

    ShortcutSettings& m_shortcuts;
    TrayPlace m_place = TrayPlace::topRight;
    QLabel* m_title = nullptr;
    QLabel* m_look = nullptr;
    QWidget* m_arrow = nullptr;
    std::array<QLabel*, hotKeyActionCount> m_badges{};
    QCheckBox* m_login = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_screenshot = nullptr;
};
