#pragma once

#include "app/CommandLine.h"

#include <QObject>

#include <functional>
#include <memory>

class CaptureController;
class QSystemTrayIcon;
class ShortcutSettings;
class TrayMenu;

// What the running program does once it has started and whenever the user
// (or a second `tavik`) asks it for something.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    AppDelegate(ShortcutSettings& shortcuts, CaptureController& capture,
                std::function<void()> quit, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Registers the three hot keys in order (a refusal is recorded in the
    // store and start-up goes on), then puts the icon in the tray.
    void didFinishLaunching();
    // The program was started again while it runs.
    void reopen();
    // A command-line request, from this process or another copy.
    void handle(const CommandLine& request);

    TrayMenu* trayMenu() const { return m_menu.get(); }
    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }

private:
    ShortcutSettings& m_shortcuts;
    CaptureController& m_capture;
    std::function<void()> m_quit;
    std::unique_ptr<TrayMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};
