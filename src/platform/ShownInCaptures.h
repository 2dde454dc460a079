// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>
#include <QWindow>

// A window of this program that captures show like any other program's
// window, where a back-end otherwise leaves this program's windows out of
// its pictures (X11 reads what lies under them): a pinned capture, which is
// part of what the user sees on the screen. Kept on the window itself, so
// the back-end needs no list of them.
inline constexpr char shownInCapturesProperty[] = "tavikShownInCaptures";

inline void setShownInCaptures(QWindow& window, bool shown) {
    window.setProperty(shownInCapturesProperty, shown);
}

inline bool isShownInCaptures(const QWindow& window) {
    return window.property(shownInCapturesProperty).toBool();
}
