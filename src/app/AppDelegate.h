// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppHooks.h"
#include "launch/CommandLine.h"
#include "launch/SingleInstance.h"

#include <QObject>

#include <functional>
#include <memory>

class CaptureController;
class Clock;
class QSystemTrayIcon;
class ShortcutSettings;
class TrayMenu;

// What the running program does once it has started and whenever the user
// (or a second `tavik`) asks it for something.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    AppDelegate(ShortcutSettings& shortcuts, CaptureController& capture, Clock& clock,
                AppHooks hooks, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Puts the icon in the tray, registers the three hot keys in order (a
    // refusal is recorded in the store and start-up goes on), starts the
    // updater, offers the move to the applications folder and, unless this
    // process is about to end for the moved copy, shows the welcome window
    // 0.8 seconds later if it was never shown.
    void didFinishLaunching();
    // The program was started again while it runs: the settings window.
    void reopen();
    // The request this process was started with, once start-up is over:
    // carried out as if a second copy had sent it, except plain `tavik`,
    // which only starts the program, and opens the settings window once
    // start-up is over when there is no tray to find Tavik in and the
    // welcome window does not greet a first start; `tavik --background`
    // (login, a script) never shows a window.
    void handleLaunchRequest(const CommandLine& request);
    // A command-line request, from this process or another copy; `reply`
    // hears how a capture ended when its caller waits for that.
    void handle(const CommandLine& request, const CaptureReply& reply = {});

    TrayMenu* trayMenu() const { return m_menu.get(); }
    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }

private:
    void installTrayIcon();
    void welcomeOnceIdle();

    ShortcutSettings& m_shortcuts;
    CaptureController& m_capture;
    Clock& m_clock;
    AppHooks m_hooks;
    bool m_startedByUser = false;
    std::unique_ptr<TrayMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};
