// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class Clock;
class QScreen;
class QSettings;
class Relauncher;
class ScreenCapture;

// Settings keys that remember refusals between runs.
inline constexpr char screenRecordingAskedKey[] = "permissions.screenRecordingAsked";
inline constexpr char lastRelaunchKey[] = "permissions.lastRelaunch";
// A refusal within this many seconds after a restart is not met by another
// restart: restarting did not help, and restarting again would loop.
inline constexpr double relaunchGuardSeconds = 120;

// The system page where screen recording is allowed, if this platform has
// one. X11 has no such permission, so there is none here; the permission row
// of the windows opens the same address.
std::optional<QUrl> screenRecordingSettingsURL();

enum class DeniedReaction {
    // First refusal without access: only remembered; the system asks on its own.
    rememberAsked,
    // Refused again without access: ask the user to allow it.
    askToSwitchOn,
    // Access is granted yet refused: the running copy needs a fresh start.
    relaunch,
    // Refused again right after such a restart: the system's entry is stale.
    askToRemove,
};

// Whether a restart is due: strictly more than the guard interval since the
// last one. A clock that went backwards gives a negative span, so no restart.
bool relaunchIsDue(double nowSeconds, double lastRelaunchSeconds);
DeniedReaction deniedReaction(bool granted, bool askedBefore, double nowSeconds,
                              double lastRelaunchSeconds);

// What is said for each reaction, and for how long; empty for none.
struct DeniedToast {
    QString message;
    double seconds = 0;
};
DeniedToast deniedToast(DeniedReaction reaction);
// On Wayland the portal's consent is the whole permission: nothing to
// restart. `remembered` is a refusal the desktop stored, so it will not ask
// again by itself.
DeniedToast waylandDeniedToast(bool remembered);

// The collaborators of the flow; production fills them in main.
struct ScreenRecordingDeniedServices {
    std::function<QScreen*()> screenUnderPointer;
    std::function<void(const QString& message, QScreen* screen, double seconds)> toast;
    std::function<void(const QUrl& url)> openUrl;
    std::optional<QUrl> settingsUrl;
    // The file to start again on a restart.
    QString programPath;
    // Set on Wayland: whether the desktop stored the refusal. The flow is
    // then only a toast.
    std::function<bool()> desktopRemembersRefusal = {};
};

// What happens when a capture fails because the system does not allow this
// program to record the screen: remembers the first refusal, asks the user
// to allow it, or restarts the program (at most once per guard interval).
// Keeps nothing in memory: the two settings keys are its whole state.
class ScreenRecordingDenied final : public QObject {
    Q_OBJECT
public:
    ScreenRecordingDenied(ScreenCapture& capture, QSettings& settings, Clock& clock,
                          Relauncher& relauncher, ScreenRecordingDeniedServices services,
                          QObject* parent = nullptr);

    void handle();

private:
    double nowSeconds() const;
    void showToast(const DeniedToast& toast, QScreen* screen) const;
    void openSettings() const;

    ScreenCapture& m_capture;
    QSettings& m_settings;
    Clock& m_clock;
    Relauncher& m_relauncher;
    ScreenRecordingDeniedServices m_services;
};
