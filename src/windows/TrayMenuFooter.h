// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

class QPushButton;
class SystemTray;

// What the tray menu offers besides the captures and the settings.
struct TrayMenuItems {
    std::function<void()> gettingStarted;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
};

// The tray menu's other items at the foot of the settings window, shown only
// while no tray shows the menu: on a desktop without one, starting Tavik
// again opens the settings window, and this is the rest of the way in.
class TrayMenuFooter final : public QWidget {
    Q_OBJECT
public:
    TrayMenuFooter(SystemTray& tray, TrayMenuItems items, QWidget* parent = nullptr);

    QPushButton* gettingStartedButton() const { return m_gettingStarted; }
    QPushButton* checkForUpdatesButton() const { return m_checkForUpdates; }
    QPushButton* quitButton() const { return m_quit; }

private:
    QPushButton* m_gettingStarted = nullptr;
    QPushButton* m_checkForUpdates = nullptr;
    QPushButton* m_quit = nullptr;
};
