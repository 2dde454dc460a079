// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// This program's short-lived windows (toasts) as a screenshot would see them.
// A back-end whose pictures include this program's own windows, as the
// Wayland screenshot portal's do, takes them off the screen for the moment
// of a shot, so that a toast of the last capture is not in the next.
class PassingWindows {
public:
    virtual ~PassingWindows() = default;
    // Hides those that are up; false when none was.
    virtual bool hideForShot() = 0;
    // Shows again those hideForShot() took down whose time has not run out.
    virtual void showAfterShot() = 0;
};
