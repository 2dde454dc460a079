// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/portal/PortalScreenCapture.h"

#include "platform/Clock.h"
#include "platform/PassingWindows.h"
#include "platform/wayland/portal/LayoutCut.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

using namespace std::chrono_literals;

// From a window's hiding to a picture without it: the compositor has to take
// the unmapped surface in and draw the next frame, a frame or two.
constexpr auto compositorCatchUp = 60ms;

// Captures a screen by taking the whole layout through the portal and cutting the screen out of
// it. captureDisplay and captureRect both go through captureScreen, which checks the id, has
// takeWithoutPassingWindows hide the toasts and series windows around the shot, and then cuts. A
// display id is the screen's place in QGuiApplication::screens() plus one, so it holds only while
// that list stays the same. The object may go during a co_await, so a QPointer is tested before
// members are used again.
QSize pixelSizeOf(const QScreen& screen) {
    return (QSizeF(screen.geometry().size()) * screen.devicePixelRatio()).toSize();
}

ScreenCaptureError unknownDisplay(quint32 id) {
    return {ScreenCaptureError::Kind::other, QStringLiteral("No display with id %1.").arg(id), 1};
}

} // namespace

PortalScreenCapture::PortalScreenCapture(QDBusConnection bus, Clock& clock, QObject* parent)
    : ScreenCapture(parent), m_clock(clock), m_portal(std::move(bus), clock) {}

QCoro::Task<ScreenCaptureDisplays> PortalScreenCapture::displays() {
    ScreenCaptureDisplays listed;
    quint32 id = 1;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect points = screen->geometry();
        // The rectangle mixes units: its corner is in Qt's points, its size in pixels. A 1280x720
        // screen at ratio 1.5 is listed as 1920x1080 pixels, with 1280x720 as the size in points.
        listed.displays.push_back(
            {id++, screen->name(), QRect(points.topLeft(), pixelSizeOf(*screen)), points.size()});
    }
    co_return listed;
}

std::optional<quint32> PortalScreenCapture::displayIdFor(const QScreen& screen) const {
    const qsizetype index = QGuiApplication::screens().indexOf(&screen);
    if (index < 0)
        return std::nullopt;
    // Must match the numbering in displays() and the subtraction in captureScreen: the first
    // screen is 1, and 0 is no display.
    return quint32(index + 1);
}

QCoro::Task<ScreenCaptureResult> PortalScreenCapture::captureDisplay(quint32 displayId,
                                                                     QSize pixelSize) {
    return captureScreen(displayId, pixelSize);
}

QCoro::Task<ScreenCaptureResult> PortalScreenCapture::captureRect(quint32 displayId,
                                                                  QRect pixelRect) {
    // The empty size makes captureScreen use the screen's own pixel size, so pixelRect is in those
    // pixels, counted from the screen's corner.
    ScreenCaptureResult result = co_await captureScreen(displayId, {});
    // Clipping first matters because QImage::copy() would pad the parts outside the image with
    // blank pixels.
    if (result.ok())
        result.image = result.image.copy(pixelRect.intersected(result.image.rect()));
    co_return result;
}

QCoro::Task<ScreenCaptureResult> PortalScreenCapture::captureScreen(quint32 displayId,
                                                                    QSize pixelSize) {
    QPointer<PortalScreenCapture> self(this);
    // Signed, so that id 0 becomes -1 and is turned down by the range check.
    const qsizetype index = qsizetype(displayId) - 1;
    if (index < 0 || index >= QGuiApplication::screens().size())
        co_return ScreenCaptureResult::failure(unknownDisplay(displayId));
    ScreenCaptureResult layout = co_await takeWithoutPassingWindows();
    // Only a success clears m_refused and only a refusal sets it; any other failure leaves it as
    // it was.
    if (self && layout.ok())
        m_refused = false;
    else if (self && layout.error->isPermissionRefused())
        m_refused = true;
    if (!layout.ok())
        co_return layout;
    // The screens as they are now, when the picture was just taken.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> geometries;
    for (const QScreen* screen : screens)
        geometries << screen->geometry();
    // Checked again because a screen may have been unplugged while the shot was awaited.
    if (index >= screens.size())
        co_return ScreenCaptureResult::failure(unknownDisplay(displayId));
    if (pixelSize.isEmpty())
        pixelSize = pixelSizeOf(*screens[index]);
    co_return cutScreenFromLayout(layout.image, geometries, index, pixelSize);
}

QCoro::Task<ScreenCaptureResult> PortalScreenCapture::takeWithoutPassingWindows() {
    QPointer<PortalScreenCapture> self(this);
    // The toasts belong to the program and outlive this object.
    PassingWindows* toasts = m_passingWindows;
    const bool toastsHidden = toasts && toasts->hideForShot();
    // The series' windows may go with the series while the shot is taken.
    PassingWindows* series = m_seriesWindows;
    const bool seriesHidden = series && series->hideForShot();
    // Without a window hidden there is nothing for the compositor to catch up with, so the shot
    // starts at once.
    if (toastsHidden || seriesHidden)
        co_await m_clock.sleep(compositorCatchUp);
    // This result stands when the object went away during the sleep, and the toasts are still
    // shown again below.
    ScreenCaptureResult layout = ScreenCaptureResult::failure(
        {ScreenCaptureError::Kind::other, QStringLiteral("The capture was shut down."), 2});
    // Not a conditional expression: GCC 12 miscompiles co_await inside one.
    if (self)
        layout = co_await m_portal.take();
    if (toastsHidden)
        toasts->showAfterShot();
    // The series is touched only if this object still points to the same one; otherwise the local
    // pointer may dangle. self comes first, since m_seriesWindows may be read only while the
    // object lives.
    if (seriesHidden && self && m_seriesWindows == series)
        series->showAfterShot();
    co_return layout;
}
