// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class CaptureController;
class Clock;
class LoginItem;
class QSettings;
class ScreenshotPermissionStore;
class QWidget;
class ScreenCapture;
class ShortcutSettings;
class SystemTray;
class WelcomeView;

// Settings keys of the welcome window.
inline constexpr char onboardingShownKey[] = "onboarding.shown";
inline constexpr char onboardingLoginAskedKey[] = "onboarding.loginAsked";

struct WelcomeServices {
    ShortcutSettings& shortcuts;
    QSettings& defaults;
    LoginItem& loginItem;
    CaptureController& capture;
    // For the permission row.
    ScreenCapture& screenCapture;
    Clock& clock;
    // Whether there is a tray, and where the icon is once the host has said so.
    SystemTray& tray;
    // On Wayland the permission is the portal's stored screenshot consent.
    ScreenshotPermissionStore* screenshotPermission = nullptr;
};

// The one welcome window: made on the first show and kept, so a later
// "Getting Started…" brings back the same window with the switch as it was
// left. Closing it only hides it.
class WelcomeWindowController final : public QObject {
    Q_OBJECT
public:
    explicit WelcomeWindowController(WelcomeServices services, QObject* parent = nullptr);
    ~WelcomeWindowController() override;

    // Shows the window unless it was shown on an earlier start.
    // True when it showed the window.
    bool showOnFirstLaunch();
    // Shows the window in the tray's corner (centred without one) and
    // brings it to the front.
    void show();

    // None before the first show.
    QWidget* window() const;
    WelcomeView* view() const;

private:
    void createWindow();
    void place();
    // What the switch says, done when the user leaves through a button;
    // a refusal of the system is not reported here.
    void applyLoginChoice();
    bool initialLaunchAtLogin() const;

    WelcomeServices m_services;
    QPointer<QWidget> m_window;
    QPointer<WelcomeView> m_view;
};
