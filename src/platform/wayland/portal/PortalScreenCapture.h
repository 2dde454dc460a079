// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ScreenCapture.h"
#include "platform/wayland/portal/PortalScreenshot.h"

#include <QList>

class Clock;
class PassingWindows;

// Screen capture in a Wayland session, where a client may read no other
// client's pixels and Qt's grabWindow() returns nothing: the desktop's
// screenshot portal takes a picture of the whole layout, and the screen asked
// for is cut from it. Displays are Qt's screens, numbered from 1 in Qt's order.
//
// The portal cannot leave this program's own windows out: toasts, and the
// windows of a capture series, step aside for the moment of a shot; a
// rectangle capture shows whatever else of them lies over it.
class PortalScreenCapture final : public ScreenCapture {
    Q_OBJECT
public:
    // Needs a QGuiApplication; the bus is the session bus in production.
    PortalScreenCapture(QDBusConnection bus, Clock& clock, QObject* parent = nullptr);

    // False only after the user refused a screenshot, until one is allowed:
    // whether the desktop would allow one now cannot be asked without asking
    // the user.
    bool preflight() const override { return !m_refused; }
    QCoro::Task<ScreenCaptureDisplays> displays() override;
    std::optional<quint32> displayIdFor(const QScreen& screen) const override;
    QCoro::Task<ScreenCaptureResult> captureDisplay(quint32 displayId, QSize pixelSize) override;
    QCoro::Task<ScreenCaptureResult> captureRect(quint32 displayId, QRect pixelRect) override;
    void setPassingWindows(PassingWindows* windows) override { m_passingWindows = windows; }
    void setSeriesWindows(PassingWindows* windows) override { m_seriesWindows = windows; }
    void endCaptureSeries() override { m_seriesWindows = nullptr; }

private:
    QCoro::Task<ScreenCaptureResult> captureScreen(quint32 displayId, QSize pixelSize);

    QCoro::Task<ScreenCaptureResult> takeWithoutPassingWindows();

    Clock& m_clock;
    PortalScreenshot m_portal;
    PassingWindows* m_passingWindows = nullptr;
    PassingWindows* m_seriesWindows = nullptr;
    bool m_refused = false;
};
