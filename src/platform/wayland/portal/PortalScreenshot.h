// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenCapture.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>

#include <chrono>

class Clock;

// A picture of the whole layout through the desktop's screenshot portal
// (org.freedesktop.portal.Screenshot), non-interactive: no dialog to pick an
// area, though the desktop may ask the user once whether Tavik may take
// screenshots at all.
class PortalScreenshot final {
public:
    // A portal answers in a few hundred milliseconds (the picture is taken
    // in software on some compositors); a consent dialog waits for the user,
    // who gets this long.
    static constexpr std::chrono::milliseconds defaultTimeLimit{10'000};

    PortalScreenshot(QDBusConnection bus, Clock& clock,
                     std::chrono::milliseconds timeLimit = defaultTimeLimit);

    // The layout picture, or why there is none: a refused consent is
    // `permissionRefused`; no portal, no answer within the time limit or a
    // file that cannot be read are other failures.
    QCoro::Task<ScreenCaptureResult> take();

private:
    QDBusConnection m_bus;
    Clock& m_clock;
    std::chrono::milliseconds m_timeLimit;
};
