// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppHooks.h"
#include "shortcuts/HotKeyAction.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CaptureController;
class QAction;
class QMenu;
class ShortcutSettings;

// The tray icon's menu: the three captures with their current shortcuts, a
// separator, "Getting Started…", "Check for Updates…", "Settings…" and "Quit
// Tavik". It follows the shortcut store, so a changed shortcut shows at once.
class TrayMenu final : public QObject {
    Q_OBJECT
public:
    // Uses the hooks showWelcome, checkForUpdates, showSettings, quit,
    // closeAllPins and hasPins (asked each time the menu opens).
    TrayMenu(ShortcutSettings& shortcuts, CaptureController& capture, const AppHooks& hooks,
             QObject* parent = nullptr);
    ~TrayMenu() override;

    QMenu* menu() const { return m_menu.get(); }
    QAction* captureAction(HotKeyAction action) const;
    QAction* closeAllPinsAction() const { return m_closeAllPins; }
    QAction* gettingStartedAction() const { return m_gettingStarted; }
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction* settingsAction() const { return m_settings; }
    QAction* quitAction() const { return m_quit; }

    // A disabled line at the top of the menu that says what does not work
    // here, with `explanation` as its tooltip; later calls replace the texts.
    void showNotice(const QString& text, const QString& explanation);
    QAction* noticeAction() const { return m_notice; }

    // Puts `recent` (which outlives this menu) below the captures, in a
    // group of its own.
    void showRecentCaptures(QMenu* recent);

    static QString title(HotKeyAction action);
    // What is shown beside a capture item: the shortcut in the desktop's
    // words, or nothing for a shortcut a menu cannot show as a key
    // equivalent (a function key, Space or Tab).
    static QString shortcutText(HotKeyAction action, const ShortcutSettings& shortcuts);

private:
    void refresh();

    ShortcutSettings& m_shortcuts;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_captures[hotKeyActionCount] = {};
    QAction* m_closeAllPins = nullptr;
    QAction* m_gettingStarted = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_settings = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_notice = nullptr;
};
