// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// What the tray program asks of the windows and services around it. Each
// is a plain call so that start-up and the menu can be driven in tests
// without those windows; main fills them in once.
struct AppHooks {
    std::function<void()> showSettings;
    // "Getting Started…": the welcome window, whether or not it was shown.
    std::function<void()> showWelcome;
    // The welcome window, only if it has never been shown; true when it
    // showed it.
    std::function<bool()> showWelcomeOnFirstLaunch;
    // Starts the self-update checks on their own schedule.
    std::function<void()> startUpdater;
    // "Check for Updates…".
    std::function<void()> checkForUpdates;
    // Offers to move the program where it belongs; false when this process
    // is about to end for the moved copy to start.
    std::function<bool()> moveToApplicationsIfNeeded;
    std::function<void()> quit;
    // Closes the offer to move if it is up, as "Not Now" for this run only:
    // a capture asked for meanwhile goes first. True when it was up.
    std::function<bool()> dismissMoveOffer;
    // Whether a tray host shows Tavik's icon and menu now; none: it does.
    std::function<bool()> hasTray;
    // "Close All Pins", and whether any pin is up to close; none: no pins.
    std::function<void()> closeAllPins;
    std::function<bool()> hasPins;
    // `tavik recent`: the newest recent capture, reopened in the editor.
    std::function<void()> reopenLatestCapture;
};

// Calls `fn` when it is set.
inline void callHook(const std::function<void()>& fn) {
    if (fn)
        fn();
}
