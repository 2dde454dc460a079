// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/HotKeyAction.h"
#include "windows/TrayMenuFooter.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class Clock;
class GnomeShortcuts;
class LoginItem;
class QSettings;
class RecentCaptures;
class ScreenCapture;
class ScreenRecordingRow;
class ScreenshotPermissionStore;
class SettingsGeneralSection;
class SettingsShortcutsSection;
class ShortcutSettings;
class SystemTray;
class UploadSettingsSection;

// What the settings window is made of, passed in by whoever builds it.
struct SettingsServices {
    ShortcutSettings& shortcuts;
    LoginItem& loginItem;
    ScreenCapture& capture;
    Clock& clock;
    // The settings the uploader reads.
    QSettings& settings;
    // The alert sound of a rejected key; the desktop's by default.
    std::function<void()> beep = {};
    // In a GNOME Wayland session: its own shortcuts, offered under Tavik's.
    GnomeShortcuts* gnomeShortcuts = nullptr;
    // Why a shortcut failed, where it is not another app holding the keys.
    std::function<QString(HotKeyAction)> hotKeyFailureText = {};
    // On Wayland: the row shows the desktop's stored screenshot consent.
    ScreenshotPermissionStore* screenshotPermission = nullptr;
    // While this says there is no tray, the footer offers the tray menu's
    // other items. No footer without it.
    SystemTray* tray = nullptr;
    TrayMenuItems trayMenuItems = {};
    // The history the General section's switch keeps or clears; none: no switch.
    RecentCaptures* recentCaptures = nullptr;
    // The text recognition packs installed ("deu", "eng"), offered under
    // General.
    QStringList textLanguagePacks = {};
};

// "Tavik Settings": shortcuts, permission, start at login and uploads, one
// group each, and the tray menu's other items where there is no tray; 460
// points wide and as tall as its contents. Closing it only hides it.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 460;

    explicit SettingsWindow(const SettingsServices& services, QWidget* parent = nullptr);

    SettingsShortcutsSection* shortcutsSection() const { return m_shortcuts; }
    ScreenRecordingRow* screenRecordingRow() const { return m_permission; }
    SettingsGeneralSection* generalSection() const { return m_general; }
    UploadSettingsSection* uploadsSection() const { return m_uploads; }
    // None when the window was made without a tray to follow.
    TrayMenuFooter* trayMenuFooter() const { return m_trayMenuFooter; }

protected:
    bool event(QEvent* event) override;

private:
    void fitHeight();

    SettingsShortcutsSection* m_shortcuts = nullptr;
    ScreenRecordingRow* m_permission = nullptr;
    SettingsGeneralSection* m_general = nullptr;
    UploadSettingsSection* m_uploads = nullptr;
    TrayMenuFooter* m_trayMenuFooter = nullptr;
};
