// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/FakeScreenCapture.h"

#include <QScreen>

namespace {
// Answers capture calls from pictures in memory. addDisplay() files each picture under its
// display's id, and the two capture methods look it up there, then scale or cut it. While `error`
// is set, displays() and both captures fail with it, whatever the id.
ScreenCaptureError unknownDisplay(quint32 id) {
    return {ScreenCaptureError::Kind::other, QStringLiteral("No display with id %1.").arg(id), 1};
}
} // namespace

void FakeScreenCapture::addDisplay(const CaptureDisplay& display, const QImage& image) {
    m_displays.push_back(display);
    m_images.insert(display.id, image);
}

QCoro::Task<ScreenCaptureDisplays> FakeScreenCapture::displays() {
    if (error)
        co_return ScreenCaptureDisplays{{}, error};
    co_return ScreenCaptureDisplays{m_displays, std::nullopt};
}

std::optional<quint32> FakeScreenCapture::displayIdFor(const QScreen& screen) const {
    for (const CaptureDisplay& display : m_displays) {
        // The name is the only link between a QScreen and a display, so both must be spelled
        // alike.
        if (display.name == screen.name())
            return display.id;
    }
    return std::nullopt;
}

QCoro::Task<ScreenCaptureResult> FakeScreenCapture::captureDisplay(quint32 displayId,
                                                                   QSize pixelSize) {
    // Recorded before anything can fail, so refused captures are in the list too. The default size
    // shows as -1x-1.
    calls << QStringLiteral("display %1 %2x%3")
                 .arg(displayId)
                 .arg(pixelSize.width())
                 .arg(pixelSize.height());
    if (error)
        co_return ScreenCaptureResult::failure(*error);
    const auto found = m_images.constFind(displayId);
    if (found == m_images.constEnd())
        co_return ScreenCaptureResult::failure(unknownDisplay(displayId));
    // A size counts as empty when either side is zero or less, which covers the default one.
    if (pixelSize.isEmpty() || pixelSize == found->size())
        co_return ScreenCaptureResult{*found, std::nullopt};
    // The result has exactly the size asked for, even if that distorts it: a 200x100 picture asked
    // for at 50x50 comes out square.
    co_return ScreenCaptureResult{
        found->scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), std::nullopt};
}

QCoro::Task<ScreenCaptureResult> FakeScreenCapture::captureRect(quint32 displayId,
                                                                QRect pixelRect) {
    calls << QStringLiteral("rect %1 %2,%3 %4x%5")
                 .arg(displayId)
                 .arg(pixelRect.x())
                 .arg(pixelRect.y())
                 .arg(pixelRect.width())
                 .arg(pixelRect.height());
    if (error)
        co_return ScreenCaptureResult::failure(*error);
    const auto found = m_images.constFind(displayId);
    if (found == m_images.constEnd())
        co_return ScreenCaptureResult::failure(unknownDisplay(displayId));
    // Clipped first, as QImage::copy() would otherwise fill the part outside the picture. For a
    // 100x80 picture, a 20x20 rectangle at 90,70 gives 10x10.
    co_return ScreenCaptureResult{found->copy(pixelRect.intersected(found->rect())), std::nullopt};
}
