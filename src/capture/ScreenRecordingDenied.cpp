// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ScreenRecordingDenied.h"

#include "capture/Relaunch.h"
#include "platform/Clock.h"
#include "platform/ScreenCapture.h"

#include <QSettings>

std::optional<QUrl> screenRecordingSettingsURL() {
    // X11 lets every client read the screen; there is no page to send the
    // user to.
    return std::nullopt;
}

bool relaunchIsDue(double nowSeconds, double lastRelaunchSeconds) {
    // With the last restart at 1000, a refusal at 1120 is not yet due and one at 1121 is.
    return nowSeconds - lastRelaunchSeconds > relaunchGuardSeconds;
}

// With access only the time since the last restart counts, and `askedBefore` is ignored; without
// access it is the other way round.
DeniedReaction deniedReaction(bool granted, bool askedBefore, double nowSeconds,
                              double lastRelaunchSeconds) {
    if (granted)
        return relaunchIsDue(nowSeconds, lastRelaunchSeconds) ? DeniedReaction::relaunch
                                                              : DeniedReaction::askToRemove;
    return askedBefore ? DeniedReaction::askToSwitchOn : DeniedReaction::rememberAsked;
}

DeniedToast deniedToast(DeniedReaction reaction) {
    switch (reaction) {
    case DeniedReaction::rememberAsked:
        // An empty message; handle() returns for this reaction without showing a toast.
        return {};
    case DeniedReaction::askToSwitchOn:
        return {QStringLiteral("Switch Tavik on in Screen Recording, then try again"), 4};
    case DeniedReaction::relaunch:
        return {QStringLiteral("Restarting Tavik to finish setup…"), 1.5};
    case DeniedReaction::askToRemove:
        return {QStringLiteral("Remove Tavik from the list with “−”, then take a screenshot again"),
                5};
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

DeniedToast waylandDeniedToast(bool remembered) {
    if (remembered)
        return {QStringLiteral(
                    "Your desktop is set to refuse Tavik's screenshots. Allow them in Tavik's "
                    "Settings, then try again"),
                5};
    return {QStringLiteral(
                "Screenshots were refused. Allow Tavik when your desktop asks, then try again"),
            4};
}

// The first four collaborators are held by reference and must outlive this object; the services
// are kept by value.
ScreenRecordingDenied::ScreenRecordingDenied(ScreenCapture& capture, QSettings& settings,
                                             Clock& clock, Relauncher& relauncher,
                                             ScreenRecordingDeniedServices services,
                                             QObject* parent)
    : QObject(parent), m_capture(capture), m_settings(settings), m_clock(clock),
      m_relauncher(relauncher), m_services(std::move(services)) {}

// Reads the stored state, lets deniedReaction() choose, and carries the choice out. Without
// access, the first call records the refusal and later ones show the toast and the settings page.
// With access, the first call restarts the program, and another within the guard interval asks for
// the entry to be removed.
void ScreenRecordingDenied::handle() {
    // The screen is the one the user was looking at when the capture failed.
    QScreen* screen = m_services.screenUnderPointer ? m_services.screenUnderPointer() : nullptr;
    // Tests whether the function is set, not what it answers: a desktop that stored nothing still
    // takes this path, and neither settings key is read or written.
    if (m_services.desktopRemembersRefusal) {
        showToast(waylandDeniedToast(m_services.desktopRemembersRefusal()), screen);
        return;
    }
    const bool granted = m_capture.preflight();
    const bool asked = m_settings.value(QLatin1String(screenRecordingAskedKey), false).toBool();
    // A missing key reads as 0, which lies far more than 120 seconds before the present time, so a
    // first refusal with access leads to a restart.
    const double last = m_settings.value(QLatin1String(lastRelaunchKey), 0.0).toDouble();
    const DeniedReaction reaction = deniedReaction(granted, asked, nowSeconds(), last);
    switch (reaction) {
    case DeniedReaction::rememberAsked:
        m_settings.setValue(QLatin1String(screenRecordingAskedKey), true);
        m_settings.sync();
        return;
    case DeniedReaction::askToSwitchOn:
    case DeniedReaction::askToRemove:
        // The toast is up before the settings page comes forward.
        showToast(deniedToast(reaction), screen);
        openSettings();
        return;
    case DeniedReaction::relaunch:
        // Written before the restart, so the new copy sees it.
        m_settings.setValue(QLatin1String(lastRelaunchKey), nowSeconds());
        // setValue() alone may leave the write for later, and the process is about to quit. If the
        // time were lost, the new copy could restart once more instead of asking for the entry to
        // be removed.
        m_settings.sync();
        showToast(deniedToast(reaction), screen);
        m_relauncher.relaunch(m_services.programPath);
        return;
    }
}

double ScreenRecordingDenied::nowSeconds() const {
    // Time since the epoch, not since the program started, because the stored value is compared by
    // a later process. 1500 ms gives 1.5.
    return double(m_clock.now().toMSecsSinceEpoch()) / 1000.0;
}

void ScreenRecordingDenied::showToast(const DeniedToast& toast, QScreen* screen) const {
    if (m_services.toast)
        m_services.toast(toast.message, screen, toast.seconds);
}

void ScreenRecordingDenied::openSettings() const {
    // Without an address or an opener the toast stands alone.
    if (m_services.settingsUrl && m_services.openUrl)
        m_services.openUrl(*m_services.settingsUrl);
}
